// Stand-ins for the cue player and the music player. Each call goes into an
// event log, which a test may share with the fake window.
#pragma once

#include "engine/game_state.h"
#include "fake_window.h"
#include "sound/program/players.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fifteen::test {

class FakeCues final : public CuePlayer {
  public:
    explicit FakeCues(EventLog& log) : log_(&log) {}
    void Play(Cue cue) override {
        log_->push_back(cue == Cue::Move     ? "cue Move"
                        : cue == Cue::NoMove ? "cue NoMove"
                                             : "cue Win");
        if (whilePlaying) whilePlaying();
    }

    // Runs inside every cue, while the game waits for it to end.
    std::function<void()> whilePlaying;

  private:
    EventLog* log_;
};

// Logs the calls the game makes and whether the move table was open at a
// play; raises the device error on Open when told to.
class FakeMusic final : public MusicPlayer {
  public:
    FakeMusic(EventLog& log, const GameState& game, bool openFails = false)
        : log_(&log), game_(&game), openFails_(openFails) {}
    ~FakeMusic() override { log_->push_back("music destroyed"); }
    void Open(const std::string& fileName) override {
        if (openFails_) throw EMCIDeviceError("The music device is not ready");
        log_->push_back("open " + fileName);
    }
    void SetTimeFormatMilliseconds() override { log_->push_back("milliseconds"); }
    void SetStartPosition(int milliseconds) override {
        log_->push_back("start " + std::to_string(milliseconds));
    }
    void Play() override {
        log_->push_back(game_->MoveTableFile.IsOpen() ? "play, table open" : "play");
        playThread = std::this_thread::get_id();
    }
    void SetOnNotify(std::function<void()> notify) override { onNotify = std::move(notify); }

    // What the game set to run at the end of a play.
    std::function<void()> onNotify;
    // The thread of the last play.
    std::thread::id playThread;

  private:
    EventLog* log_;
    const GameState* game_;
    bool openFails_;
};

} // namespace fifteen::test
