// The inside of the sound module: the shell's player interfaces over the
// sound library's MediaPlayer and WaveCues. Only the entry points are seen
// from outside.
#include "sound_module.h"

#include "sound/sound.h"

namespace fifteen {

namespace {

class RealMusic final : public MusicPlayer {
  public:
    void Open(const std::string& fileName) override { player_.Open(fileName); }
    void SetTimeFormatMilliseconds() override { player_.SetTimeFormatMilliseconds(); }
    void SetStartPosition(int milliseconds) override { player_.SetStartPosition(milliseconds); }
    void Play() override { player_.Play(); }
    void SetOnNotify(std::function<void()> notify) override {
        player_.SetOnNotify(std::move(notify));
    }

  private:
    MediaPlayer player_;
};

class RealCues final : public OwnedCuePlayer {
  public:
    void Play(Cue cue) override { cues_.Play(cue); }

  private:
    WaveCues cues_;
};

} // namespace

} // namespace fifteen

#define FIFTEEN_SOUND_ENTRY extern "C" __attribute__((visibility("default")))

FIFTEEN_SOUND_ENTRY fifteen::MusicPlayer* fifteen_new_music_player() {
    return new fifteen::RealMusic;
}

FIFTEEN_SOUND_ENTRY fifteen::OwnedCuePlayer* fifteen_new_cue_player() {
    return new fifteen::RealCues;
}

FIFTEEN_SOUND_ENTRY void fifteen_prepare_music() {
    fifteen::PrepareMusic();
}
