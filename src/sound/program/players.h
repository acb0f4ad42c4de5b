// The game's two sound services, as the window sees them: the cue player the
// engine declares and the music player MediaPlayer1. The sound module
// implements them on SDL; the program holds stand-ins that load the module
// on first use; tests use fakes. Nothing here needs Qt or SDL.
#pragma once

#include "engine/cue_player.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace fifteen {

// The media player's device error: the music could not be opened.
class EMCIDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The operations the game uses of its music player, in the order it uses
// them. Destroying an open player stops the music.
class MusicPlayer {
  public:
    virtual ~MusicPlayer() = default;
    // Raises EMCIDeviceError when the file cannot be played.
    virtual void Open(const std::string& fileName) = 0;
    virtual void SetTimeFormatMilliseconds() = 0;
    virtual void SetStartPosition(int milliseconds) = 0;
    // Starts a play from the start position and returns at once. A fault
    // found only after the open ends the play at once, and the next Play
    // raises it as EMCIDeviceError.
    virtual void Play() = 0;
    // `notify` runs once when a play ends, on any thread.
    virtual void SetOnNotify(std::function<void()> notify) = 0;
};

// The window owns both players for the whole run.
struct SoundPlayers {
    std::unique_ptr<MusicPlayer> music;
    std::unique_ptr<CuePlayer> cues;
};

} // namespace fifteen
