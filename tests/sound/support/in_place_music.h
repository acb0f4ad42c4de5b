// The module's music as its entry point starts it, in this process: the
// program's deferred start, with the synthesizer started in place on its
// start thread. Tests that record what the module plays, or mix it with its
// cues, use it in place of the program's stand-in, which would load a second
// copy of the module's output beside theirs.
#pragma once

#include "sound/module/synth_music.h"
#include "sound/program/deferred_start_music.h"
#include "sound/program/sound_files.h"

#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace fifteen::test {

// It holds the player rather than derives from it: a notification that
// calls the player back, on the audio thread, then never meets it half
// destroyed, since the held player stops its threads before this one's own
// destruction begins.
class InPlaceMusic final : public MusicPlayer {
  public:
    // `started`, when given, is called on the start thread once the music
    // has started there, before that thread ends.
    explicit InPlaceMusic(std::vector<std::string> soundfonts = DefaultSoundfonts(),
                          std::function<void()> started = {})
        : music_(std::move(soundfonts),
                 [started = std::move(started)](const std::stop_token&, CheckedMusic checked,
                                                PlayEnded ended) {
                     auto music = StartMusicInPlace(std::move(checked), std::move(ended));
                     if (started && music) started();
                     return music;
                 }) {}

    void Open(const std::string& fileName) override { music_.Open(fileName); }
    void SetTimeFormatMilliseconds() override { music_.SetTimeFormatMilliseconds(); }
    void SetStartPosition(int milliseconds) override { music_.SetStartPosition(milliseconds); }
    void Play() override { music_.Play(); }
    void SetOnNotify(std::function<void()> notify) override {
        music_.SetOnNotify(std::move(notify));
    }

  private:
    DeferredStartMusic music_;
};

} // namespace fifteen::test
