// Click latency of the real window, in-process on Qt's offscreen platform,
// with sound and music off:
//   move     from the mouse release on a tile next to the gap to the end of
//            the repaint that shows it in its new place
//   no move  from the mouse release on a tile that cannot move to the end of
//            the click's handling and of the event processing after it (the
//            game repaints nothing then)
//   floor    the same tile moved by hand, with no click and no lookup, to the
//            end of its repaint: the least a move can cost in this window
//
//   fifteen_bench_click [CLICKS]      (default 2000 of each)
//
// Prints one line of key=value pairs, milliseconds:
//   move_p50_ms move_p99_ms nomove_p50_ms nomove_p99_ms floor_p50_ms floor_p99_ms
#include "engine/board.h"
#include "engine/game_state.h"
#include "error_boxes.h"
#include "main_window.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "sound/program/module_players.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace fifteen;
using Clock = std::chrono::steady_clock;

// Nothing in this run may raise a box: one would wait for a player.
class FailingBoxes final : public ErrorBoxes {
  public:
    void ShowError(const std::string& text) override { Fail(text); }
    void ShowSettingsError() override { Fail("settings error"); }

  private:
    [[noreturn]] static void Fail(const std::string& text) {
        std::fprintf(stderr, "fifteen_bench_click: the game raised a box: %s\n", text.c_str());
        std::exit(1);
    }
};

// Tells when anything in the window has been painted. A moved picture is
// opaque, so Qt copies its pixels to the new place and paints only what it
// uncovered: the board there.
class PaintWatch final : public QObject {
  public:
    QWidget* window = nullptr;
    bool painted = false;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType() &&
            (object == window || window->isAncestorOf(static_cast<QWidget*>(object))))
            painted = true;
        return false;
    }
};

bool Adjacent(int a, int b) {
    const int rowA = (a - 1) / 4, colA = (a - 1) % 4;
    const int rowB = (b - 1) / 4, colB = (b - 1) % 4;
    return std::abs(rowA - rowB) + std::abs(colA - colB) == 1;
}

int SlotOf(TForm1& form, int k) {
    return SlotOfPosition(form.ImageP(k).Left(), form.ImageP(k).Top());
}

// A tile next to the gap, one without the win check where there is one, so
// that moving it to and fro can never win; and a tile that can move neither
// while the gap is where it is nor once the first tile has moved into it.
std::pair<int, int> PickTiles(TForm1& form, int gap) {
    int movable = 0;
    for (int k = 1; k <= TileCount; ++k)
        if (Adjacent(SlotOf(form, k), gap) && (!movable || movable == 12 || movable == 15))
            movable = k;
    int stuck = 0;
    for (int k = 1; k <= TileCount && !stuck; ++k)
        if (!Adjacent(SlotOf(form, k), gap) && !Adjacent(SlotOf(form, k), SlotOf(form, movable)))
            stuck = k;
    return {movable, stuck};
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(p * static_cast<double>(samples.size()) + 0.999999);
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// Runs events until `watch` has seen the window painted; the repaint has
// ended when the processing that painted it returns. Waits for events, as
// the game's own loop does, so a repaint Qt defers is waited for too.
void ProcessUntilPainted(PaintWatch& watch, const char* what) {
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(2000);
    while (!watch.painted) {
        if (!limit.isActive()) {
            std::fprintf(stderr, "fifteen_bench_click: the window was never repainted after %s\n",
                         what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    test::ScratchWorkingDir dir;
    dir.Write(SettingsFileName, "[sound]\nfalse\n[music]\nfalse\n");
    dir.CopyIn(FIFTEEN_DATA_DIR "/Napr.ini");

    GameState game;
    FailingBoxes boxes;
    TForm1 form(game, boxes, ModulePlayers());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QWindow* window = form.windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, {200, 200}); // the title goes
    QCoreApplication::processEvents();

    const auto [movable, stuck] = PickTiles(form, game.EmptySlot);
    auto& moving = static_cast<TImage&>(form.ImageP(movable));
    PaintWatch watch;
    watch.window = &form;
    app.installEventFilter(&watch);

    std::vector<double> move, noMove, floorMs;
    for (int i = 0; i < clicks; ++i) {
        const QPoint at = moving.geometry().center();
        const int slotBefore = SlotOf(form, movable);
        const QPoint previousPos = moving.pos();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        watch.painted = false;
        const auto released = Clock::now();
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        ProcessUntilPainted(watch, "a click");
        move.push_back(Ms(Clock::now() - released));
        if (SlotOf(form, movable) == slotBefore || form.ImageWin().Visible()) {
            std::fprintf(stderr, "fifteen_bench_click: tile %d did not move\n", movable);
            return 1;
        }

        const QPoint stuckAt = static_cast<TImage&>(form.ImageP(stuck)).geometry().center();
        QTest::mousePress(window, Qt::LeftButton, {}, stuckAt);
        const auto stuckReleased = Clock::now();
        QTest::mouseRelease(window, Qt::LeftButton, {}, stuckAt);
        QCoreApplication::processEvents();
        noMove.push_back(Ms(Clock::now() - stuckReleased));
        if (game.MoveDirection != 0) {
            std::fprintf(stderr, "fifteen_bench_click: tile %d moved\n", stuck);
            return 1;
        }

        // The floor: the tile is moved by hand to the gap and back again,
        // which leaves it where the game knows it.
        const QPoint clickedTo = moving.pos();
        for (const QPoint to : {previousPos, clickedTo}) {
            watch.painted = false;
            const auto movedByHand = Clock::now();
            moving.move(to);
            ProcessUntilPainted(watch, "a move by hand");
            floorMs.push_back(Ms(Clock::now() - movedByHand));
        }
    }

    std::printf("move_p50_ms=%.3f move_p99_ms=%.3f nomove_p50_ms=%.3f nomove_p99_ms=%.3f "
                "floor_p50_ms=%.3f floor_p99_ms=%.3f clicks=%d\n",
                Percentile(move, 0.5), Percentile(move, 0.99), Percentile(noMove, 0.5),
                Percentile(noMove, 0.99), Percentile(floorMs, 0.5), Percentile(floorMs, 0.99),
                clicks);
    return 0;
}
