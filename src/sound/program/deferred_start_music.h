// The music player whose open returns at once: the open makes the quick
// checks of music_checks, and the slow start (a module to load, a
// synthesizer and its soundfont, the output) runs on one thread of the
// player's own. The program's stand-in is this player with the module's
// start, and the sound tests start the module's music in place with it;
// plain C++, without SDL.
#pragma once

#include "music_checks.h"
#include "players.h"
#include "started_music.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace fifteen {

// Starts the checked music in place, on the thread that calls it, and
// returns it playing nothing yet; `ended` is to run once whenever a play
// ends, on any thread, with the cause when the music cannot go on. Raises
// EMCIDeviceError with the cause; may return null when `stop` is requested
// before the start began.
using StartMusic = std::function<std::unique_ptr<StartedMusic>(
    std::stop_token stop, CheckedMusic music, PlayEnded ended)>;

// A play asked for before the start is done begins once it is. Should the
// start fail, the play waiting for it ends at once, and the next Play raises
// EMCIDeviceError with the cause (one called from inside the notification
// leaves that to the next one made outside it); the player is then closed.
// A started music that cannot go on is a failure of the same kind: its play
// ends, and the next Play raises the cause.
class DeferredStartMusic final : public MusicPlayer {
  public:
    DeferredStartMusic(std::vector<std::string> soundfonts, StartMusic start);
    // Stops the music; waits for a start under way, and sends nothing once
    // it returns.
    ~DeferredStartMusic() override;
    DeferredStartMusic(const DeferredStartMusic&) = delete;
    DeferredStartMusic& operator=(const DeferredStartMusic&) = delete;

    // Closes the music first; raises EMCIDeviceError when the checks fail or
    // no thread can be made to start it on.
    void Open(const std::string& fileName) override;
    void SetTimeFormatMilliseconds() override;
    void SetStartPosition(int milliseconds) override;
    void Play() override;
    void SetOnNotify(std::function<void()> notify) override;

  private:
    // Starting until the start has returned; Failed when it raised, and
    // FailureEnded once the play that met the failure has ended; Closed
    // once the next Play has raised it, or before any open.
    enum class State { Closed, Starting, Ready, Failed, FailureEnded };

    void RunStart(std::stop_token stop, CheckedMusic music);
    void SendEnd();
    void Fail(const std::string& cause);
    void Close();

    const std::vector<std::string> soundfonts_;
    const StartMusic start_;
    std::jthread starter_;

    std::mutex mutex_;
    State state_ = State::Closed;
    std::unique_ptr<StartedMusic> music_;
    std::function<void()> notify_;
    int startMs_ = 0;
    bool playWanted_ = false;
    // From the start of a close to the next open: nothing is sent.
    bool closing_ = false;
    std::string failure_;
};

} // namespace fifteen
