// The window and the boxes on a desktop of two monitors (Qt's offscreen
// platform with two screens side by side, the left one primary): both come
// up centred on the monitor that held the pointer as the game started.
#include "recording_boxes.h"
#include "row_name.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "shell/game_screen.h"
#include "shell/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace fifteen {
namespace {

// Puts the pointer on or off two offscreen monitors, creates the window or the boxes, and compares
// where they come up with the monitor expected. TwoScreens finds both monitors by name and checks
// the layout before each test. The pointer has to be set before the window or GameScreen() is
// made, as the monitor is settled then.
QScreen& ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return *screen;
    throw std::runtime_error(std::string("no screen ") + name);
}

class TwoScreens : public testing::Test {
  protected:
    void SetUp() override {
        // The members below are initialised before SetUp runs, so a monitor with another name
        // throws before this count is checked.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with two_screens.json";
        ASSERT_EQ(QGuiApplication::primaryScreen(), &left);
    }
    QScreen& left = ScreenNamed("left");
    QScreen& right = ScreenNamed("right");
};

struct PointerCase {
    const char* what;
    QPoint pointer;
    QPoint window;
};

void PrintTo(const PointerCase& c, std::ostream* out) {
    *out << c.what;
}

class TheWindowOnTwoScreens : public TwoScreens, public testing::WithParamInterface<PointerCase> {};

TEST_P(TheWindowOnTwoScreens, IsCentredOnThePointersMonitorOrThePrimaryOne) {
    test::ScratchWorkingDir dir;
    QCursor::setPos(GetParam().pointer);
    GameState game;
    test::RecordingBoxes boxes;
    TForm1 window(game, boxes, SoundPlayers{});
    EXPECT_EQ(window.pos(), GetParam().window);
}

// Traced for the right monitor: x is 1280 + 733 = 2013 and y is 313. The third pointer, at y 1050,
// lies below the left monitor's 1024 rows, so the primary monitor's 413, 285 is expected.
INSTANTIATE_TEST_SUITE_P(
    Pointers, TheWindowOnTwoScreens,
    testing::Values(
        PointerCase{"right", {2200, 500}, {1280 + (1920 - 454) / 2, (1080 - 454) / 2}},
        PointerCase{"left, as with one monitor", {10, 10}, {(1280 - 454) / 2, (1024 - 454) / 2}},
        PointerCase{"below the left one, on no monitor", {600, 1050}, {413, 285}}),
    test::RowNameFromWhat());

// Where the box showed, closed with OK once it is up.
QRect ShownBoxGeometry(const std::function<void()>& show) {
    // Stays null if no box came up, which the caller asserts against.
    QRect geometry;
    QTimer timer;
    // Runs inside the box's own event loop while show() blocks; ticks that come before the box is
    // up do nothing.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        timer.stop();
        geometry = box->geometry();
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(10);
    show();
    return geometry;
}

TEST_F(TwoScreens, EveryBoxComesOnTheGamesMonitorWhereverThePointerHasGone) {
    QCursor::setPos(right.geometry().center());
    MessageBoxes boxes{GameScreen()};
    // Moving the pointer away now shows that the boxes keep the monitor they were given.
    QCursor::setPos(left.geometry().center());
    for (const auto& show : std::vector<std::function<void()>>{
             [&] { boxes.ShowSettingsError(); }, [&] { boxes.ShowError("I/O error 104."); }}) {
        const QRect box = ShownBoxGeometry(show);
        ASSERT_FALSE(box.isNull());
        // One pixel is allowed because integer centres round.
        EXPECT_LE(std::abs(box.center().x() - right.availableGeometry().center().x()), 1)
            << "box at " << box.x() << "," << box.y();
        EXPECT_LE(std::abs(box.center().y() - right.availableGeometry().center().y()), 1)
            << "box at " << box.x() << "," << box.y();
    }
}

} // namespace
} // namespace fifteen
