// Stand-ins for the window and its pictures. Everything the game does to
// them goes into one log, in order, which the player fakes (fake_players.h)
// share, so a test can check both what happened and when.
#pragma once

#include "engine/board.h"
#include "engine/window.h"

#include <array>
#include <string>
#include <vector>

namespace fifteen::test {

using EventLog = std::vector<std::string>;

class FakePicture final : public Picture {
  public:
    FakePicture(std::string name, EventLog& log) : name_(std::move(name)), log_(&log) {}

    int Left() const override { return left_; }
    int Top() const override { return top_; }
    void SetLeft(int left) override {
        left_ = left;
        log_->push_back(name_ + " left " + std::to_string(left));
    }
    void SetTop(int top) override {
        top_ = top;
        log_->push_back(name_ + " top " + std::to_string(top));
    }
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override {
        visible_ = visible;
        log_->push_back(name_ + (visible ? " shown" : " hidden"));
    }

    // Puts the picture somewhere without a log entry: the test's own setup.
    void Put(int left, int top) {
        left_ = left;
        top_ = top;
    }

  private:
    std::string name_;
    EventLog* log_;
    int left_ = 0;
    int top_ = 0;
    bool visible_ = false;
};

class FakeWindow final : public GameWindow {
  public:
    FakeWindow() {
        for (int k = 1; k <= TileCount; ++k) {
            tiles_.emplace_back("P" + std::to_string(k), log);
            tiles_.back().Put(DesignLeft(k), DesignTop(k));
        }
    }

    Picture& ImageP(int k) override { return tiles_.at(static_cast<std::size_t>(k - 1)); }
    Picture& ImageWin() override { return win_; }
    Picture& ImageFon2() override { return title_; }
    void RepaintNow() override { log.push_back("repaint"); }
    void CloseWindow() override { log.push_back("close"); }

    FakePicture& Tile(int k) { return tiles_.at(static_cast<std::size_t>(k - 1)); }

    // tileAt[s] is the tile on slot s, 0 for the gap; entry 0 is unused.
    void Arrange(const std::array<int, 17>& tileAt) {
        for (int slot = 1; slot <= 16; ++slot) {
            const int k = tileAt[static_cast<std::size_t>(slot)];
            if (k != 0) Tile(k).Put(LeftOfSlot(slot), TopOfSlot(slot));
        }
    }
    void ArrangeHome() { Arrange({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}); }

    EventLog log;

  private:
    std::vector<FakePicture> tiles_;
    FakePicture win_{"Win", log};
    FakePicture title_{"Title", log};
};

} // namespace fifteen::test
