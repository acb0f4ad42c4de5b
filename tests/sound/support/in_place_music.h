// The module's music as its entry point starts it, in this process: the
// program's deferred start, with the synthesizer started in place on its
// start thread. Tests that record what the module plays, or mix it with its
// cues, use it in place of the program's stand-in, which would load a second
// copy of the module's output beside theirs.
#pragma once

#include "sound/module/synth_music.h"
#include "sound/program/deferred_start_music.h"
#include "sound/program/sound_files.h"

#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace fifteen::test {

class InPlaceMusic final : public DeferredStartMusic {
  public:
    explicit InPlaceMusic(std::vector<std::string> soundfonts = DefaultSoundfonts())
        : DeferredStartMusic(std::move(soundfonts),
                             [](const std::stop_token&, CheckedMusic music, PlayEnded ended) {
                                 return StartMusicInPlace(std::move(music), std::move(ended));
                             }) {}
};

} // namespace fifteen::test
