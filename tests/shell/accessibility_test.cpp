// The window and its pictures as a screen reader sees them through Qt's
// accessibility: names, roles, places, and the press action, which must do
// what a left click does.
#include "engine/board.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "recording_boxes.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "shell/app_title.h"
#include "shell/main_window.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fifteen {
namespace {

// A shown window with cues on and music off, on the shipped move table.
class Game {
  public:
    Game() {
        dir.Write(SettingsFileName, "[sound]\ntrue\n[music]\nfalse\n");
        dir.CopyIn(std::filesystem::path(FIFTEEN_DATA_DIR) / MoveTableName);
        window.emplace(game, boxes, SoundPlayers{nullptr, std::make_unique<test::FakeCues>(log)});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*window));
    }
    // The solved board with the gap in slot 16, the title gone.
    void Solve() {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, {200, 200});
        for (const QChar c : QString("gamester\r"))
            QTest::sendKeyEvent(QTest::Click, &*window, Qt::Key_unknown, QString(c), {});
    }
    static QAccessibleInterface& Accessible(QObject& object) {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(&object);
        if (found == nullptr) throw std::runtime_error("no accessible interface");
        return *found;
    }
    static QStringList Actions(QObject& object) {
        return Accessible(object).actionInterface()->actionNames();
    }
    // The press, and the click it queues.
    static void Press(QObject& object) {
        Accessible(object).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
    }
    TImage& Tile(int k) { return window->ImageP(k); }
    std::vector<QPoint> TilePositions() {
        std::vector<QPoint> positions;
        for (int k = 1; k <= TileCount; ++k)
            positions.push_back(Tile(k).pos());
        return positions;
    }

    test::ScratchWorkingDir dir;
    test::EventLog log;
    GameState game;
    test::RecordingBoxes boxes;
    std::optional<TForm1> window;
};

TEST(Accessible, TheWindowIsANamedFrameAndThePicturesAreNamedByWhatTheyShow) {
    Game g;
    QAccessibleInterface& window = Game::Accessible(*g.window);
    EXPECT_EQ(window.role(), QAccessible::Window);
    EXPECT_EQ(window.text(QAccessible::Name), ApplicationTitle());
    EXPECT_EQ(window.childCount(), 19);

    QAccessibleInterface& title = Game::Accessible(g.window->ImageFon2());
    EXPECT_EQ(title.role(), QAccessible::Button);
    EXPECT_EQ(title.text(QAccessible::Name), "Fifteen: the sliding puzzle");
    EXPECT_EQ(title.text(QAccessible::Description), "Esc - exit, r - new game, click to start");
    EXPECT_EQ(Game::Actions(g.window->ImageFon2()), QStringList{"Press"});
    for (int k = 1; k <= TileCount; ++k) {
        QAccessibleInterface& tile = Game::Accessible(g.Tile(k));
        EXPECT_EQ(tile.role(), QAccessible::Button);
        EXPECT_EQ(tile.text(QAccessible::Name), QString::number(k));
        EXPECT_TRUE(tile.state().offscreen) << "tile " << k << " is under the title";
        EXPECT_TRUE(Game::Actions(g.Tile(k)).isEmpty()) << "no click reaches tile " << k;
        EXPECT_FALSE(tile.state().focusable) << "typed keys stay the game's";
    }
    QAccessibleInterface& win = Game::Accessible(g.window->ImageWin());
    EXPECT_EQ(win.role(), QAccessible::Graphic);
    EXPECT_EQ(win.text(QAccessible::Name), "Congratulations! You solved it!");
    EXPECT_TRUE(Game::Actions(g.window->ImageWin()).isEmpty()) << "a click on it does nothing";

    Game::Press(g.window->ImageFon2());
    EXPECT_FALSE(g.window->ImageFon2().Visible());
    for (int k = 1; k <= TileCount; ++k) {
        QAccessibleInterface& tile = Game::Accessible(g.Tile(k));
        EXPECT_FALSE(tile.state().offscreen) << k;
        EXPECT_EQ(Game::Actions(g.Tile(k)), QStringList{"Press"}) << k;
        const int slot = SlotOfPosition(g.Tile(k).Left(), g.Tile(k).Top());
        EXPECT_EQ(tile.text(QAccessible::Description),
                  QString("row %1, column %2").arg((slot - 1) / 4 + 1).arg((slot - 1) % 4 + 1));
        EXPECT_EQ(tile.rect(), QRect(g.Tile(k).mapToGlobal(QPoint()), QSize(95, 95))) << k;
    }
}

// The same tiles pressed by their action and clicked with the mouse, from
// the solved board: 12 down, 11 right, 1 (stuck), 11 and 12 back, a win,
// and then 3 under the win picture.
TEST(Accessible, APressDoesWhatALeftClickDoesCuesWinAndAll) {
    const int order[] = {12, 11, 1, 11, 12, 3};
    Game pressed;
    Game clicked;
    pressed.Solve();
    clicked.Solve();
    for (const int k : order) {
        Game::Press(pressed.Tile(k));
        QTest::mouseClick(clicked.window->windowHandle(), Qt::LeftButton, {},
                          clicked.Tile(k).geometry().center());
        EXPECT_EQ(pressed.TilePositions(), clicked.TilePositions()) << "after tile " << k;
    }
    EXPECT_EQ(pressed.log, clicked.log);
    // The give-up code's win first.
    EXPECT_EQ(pressed.log, (test::EventLog{"cue Win", "cue Move", "cue Move", "cue NoMove",
                                           "cue Move", "cue Win"}));
    EXPECT_TRUE(pressed.window->ImageWin().Visible());
    EXPECT_EQ(Game::Accessible(pressed.Tile(11)).text(QAccessible::Description), "row 3, column 3");
}

} // namespace
} // namespace fifteen
