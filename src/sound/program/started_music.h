// The music once its synthesizer has started and its output is open: what
// the sound module's start hands out. Plain C++, so that the program's
// stand-in holds one without SDL.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fifteen {

// Runs once whenever a play ends, on any thread: without a cause when it
// played to its end, with the text of the music's device error when the
// music cannot go on and plays nothing more.
using PlayEnded = std::function<void(const std::optional<std::string>& failure)>;

class StartedMusic {
  public:
    // Stops the music; once it returns, no end of a play is reported.
    virtual ~StartedMusic() = default;
    // Starts a play from `startMs` along the tempo map and returns at once;
    // a play under way is replaced and reports no end of its own.
    // `bringBackOutput` first reopens an output that was lost meanwhile: never
    // from inside an end notification, which runs on the output's own thread.
    // Raises nothing: an output that cannot be brought back leaves the play
    // unheard.
    virtual void Play(int startMs, bool bringBackOutput) noexcept = 0;
};

} // namespace fifteen
