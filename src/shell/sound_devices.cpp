/*
 * Forwards the window's player interfaces to the sound library's MediaPlayer and WaveCues,
 * catching nothing, so an error raised there reaches the caller.
 */
#include "sound_devices.h"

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
    // Held by value, so it is destroyed together with its wrapper.
    MediaPlayer player_;
};

class RealCues final : public OwnedCuePlayer {
  public:
    void Play(Cue cue) override { cues_.Play(cue); }

  private:
    WaveCues cues_;
};

} // namespace

SoundDevices RealSoundDevices() {
    // Each call makes a new pair that the caller owns, music first as the fields of SoundDevices
    // are ordered.
    return {std::make_unique<RealMusic>(), std::make_unique<RealCues>()};
}

} // namespace fifteen
