// The window's sound: the music player MediaPlayer1 and the cue player.
// The window owns both for the whole run; by default they are the real
// players of the sound module, and tests put their own in their place.
#pragma once

#include "engine/window.h"

#include <functional>
#include <memory>
#include <string>

namespace fifteen {

// The operations the game uses of its music player, in the order it uses
// them. Destroying an open player stops the music.
class MusicPlayer {
  public:
    virtual ~MusicPlayer() = default;
    // Raises EMCIDeviceError when the file cannot be played.
    virtual void Open(const std::string& fileName) = 0;
    virtual void SetTimeFormatMilliseconds() = 0;
    virtual void SetStartPosition(int milliseconds) = 0;
    // Starts a play from the start position and returns at once.
    virtual void Play() = 0;
    // `notify` runs once when a play ends, on any thread.
    virtual void SetOnNotify(std::function<void()> notify) = 0;
};

// A cue player the window can own.
class OwnedCuePlayer : public CuePlayer {
  public:
    virtual ~OwnedCuePlayer() = default;
};

struct SoundDevices {
    std::unique_ptr<MusicPlayer> music;
    std::unique_ptr<OwnedCuePlayer> cues;
};

// The real music player and wave cues, from the sound module, which is
// loaded on first use. When `musicExpected`, the module is loaded and the
// music's synthesizer started at once on a thread of their own, while the
// window is built; the music still starts only when the game opens it.
SoundDevices RealSoundDevices(bool musicExpected);

} // namespace fifteen
