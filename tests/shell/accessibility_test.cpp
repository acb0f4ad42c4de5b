// The window and its pictures as a screen reader sees them through Qt's
// accessibility: names, roles, places, and the press action, which must do
// what a left click does.
#include "engine/board.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "recording_boxes.h"
#include "row_name.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "shell/app_title.h"
#include "shell/main_window.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <algorithm>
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
        EXPECT_TRUE(QTest::qWaitForWindowActive(&*window));
    }
    explicit Game(bool keyboardPlay) : Game() { window->SetKeyboardPlay(keyboardPlay); }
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
    // A key pressed and released where the keyboard focus is, as typed.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    TImage& Tile(int k) { return window->ImageP(k); }
    QWidget* Focus() const { return window->focusWidget(); }
    int FocusSlot() const {
        const QWidget* focus = Focus();
        return focus == nullptr ? 0 : SlotOfPosition(focus->x(), focus->y());
    }
    std::vector<QPoint> TilePositions() {
        std::vector<QPoint> positions;
        for (int k = 1; k <= TileCount; ++k)
            positions.push_back(Tile(k).pos());
        return positions;
    }

    // Members are destroyed in reverse order, so the window goes first, while the boxes, game and
    // log it was given still exist. The optional lets it be built in the constructor's body, after
    // the files are in place.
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
    // The board, the gap, the tiles in the solved board's reading order,
    // the win picture and the title (and before Qt 6.8 the announcements).
    EXPECT_EQ(window.childCount(), QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) ? 19 : 20);
    for (int k = 1; k <= TileCount; ++k)
        EXPECT_EQ(window.child(k + 1)->text(QAccessible::Name), QString::number(k));
    QAccessibleInterface& gap = *window.child(1);
    EXPECT_EQ(gap.text(QAccessible::Name), "gap, row 4, column 4");
    EXPECT_TRUE(gap.state().offscreen) << "under the title";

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
    EXPECT_FALSE(gap.state().offscreen);
    EXPECT_EQ(gap.rect(), QRect(g.window->mapToGlobal(QPoint(342, 340)), QSize(95, 95)));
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
    // The gap goes from slot 16 to 12 to 11, tile 1 is not beside it, and the next two moves take
    // it back to 16.
    const int order[] = {12, 11, 1, 11, 12, 3};
    Game pressed;
    Game clicked;
    pressed.Solve();
    clicked.Solve();
    for (const int k : order) {
        Game::Press(pressed.Tile(k));
        // The click is sent to the window at the tile's centre, so whatever lies on top there
        // receives it. For the last tile that is the win picture.
        QTest::mouseClick(clicked.window->windowHandle(), Qt::LeftButton, {},
                          clicked.Tile(k).geometry().center());
        EXPECT_EQ(pressed.TilePositions(), clicked.TilePositions()) << "after tile " << k;
    }
    // The move that solves the board gives a Win cue and no Move cue, and the press on tile 3 adds
    // nothing. Six presses after the first win therefore leave five entries.
    EXPECT_EQ(pressed.log, clicked.log);
    // The give-up code's win first.
    EXPECT_EQ(pressed.log, (test::EventLog{"cue Win", "cue Move", "cue Move", "cue NoMove",
                                           "cue Move", "cue Win"}));
    EXPECT_TRUE(pressed.window->ImageWin().Visible());
    EXPECT_EQ(Game::Accessible(pressed.Tile(11)).text(QAccessible::Description), "row 3, column 3");
}

// The pictures that the title or the win picture uncovers or covers show
// or go with it (the window tells the reader so), the gap too.
TEST(Accessible, TheTilesShowAndGoAsTheTitleAndTheWinPictureLeaveAndCome) {
    Game g;
    QAccessibleInterface& window = Game::Accessible(*g.window);
    const auto showing = [&](int child) {
        const QAccessible::State state = window.child(child)->state();
        return !state.invisible && !state.offscreen;
    };
    Game::Press(g.window->ImageFon2());
    for (int child = 1; child <= TileCount + 1; ++child)
        EXPECT_TRUE(showing(child)) << window.child(child)->text(QAccessible::Name).toStdString();
    for (const QChar c : QString("gamester"))
        QTest::sendKeyEvent(QTest::Click, &*g.window, Qt::Key_unknown, QString(c), {});
    for (int child = 1; child <= TileCount + 1; ++child)
        EXPECT_FALSE(showing(child)) << window.child(child)->text(QAccessible::Name).toStdString();
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// A move by a click or a press is announced with the tile and its new place;
// a tile that cannot move says nothing; the win picture's words come with the
// win. (Qt 6.8 sends them as announcement events, which the screen reader's
// end-to-end test hears.)
TEST(Accessible, AMoveIsAnnouncedWithTheTileAndItsNewPlace) {
    Game g;
    g.Solve();
    QAccessibleInterface& announcements = *Game::Accessible(*g.window).child(19);
    EXPECT_EQ(announcements.role(), QAccessible::Notification);
    QTest::mouseClick(g.window->windowHandle(), Qt::LeftButton, {}, g.Tile(12).geometry().center());
    EXPECT_EQ(announcements.text(QAccessible::Name), "12, row 4, column 4");
    Game::Press(g.Tile(11));
    EXPECT_EQ(announcements.text(QAccessible::Name), "11, row 3, column 4");
    Game::Press(g.Tile(1));
    EXPECT_EQ(announcements.text(QAccessible::Name), "11, row 3, column 4");
    Game::Press(g.Tile(11));
    QTest::mouseClick(g.window->windowHandle(), Qt::LeftButton, {}, g.Tile(12).geometry().center());
    EXPECT_EQ(announcements.text(QAccessible::Name),
              "Congratulations! You solved it! Press Enter to play on");
}
#endif

// A screen reader's click comes as a mouse click and a press of the same
// tile: one move.
TEST(Accessible, APressRightAfterAClickOnTheSameTileIsThatClick) {
    Game g;
    g.Solve();
    QTest::mouseClick(g.window->windowHandle(), Qt::LeftButton, {}, g.Tile(12).geometry().center());
    Game::Press(g.Tile(12));
    EXPECT_EQ(g.Tile(12).pos(), QPoint(342, 340));
    EXPECT_EQ(g.log, (test::EventLog{"cue Win", "cue Move"}));
}

TEST(KeyboardPlay, FocusStartsOnTheTitleAndSpaceStartsTheGame) {
    Game g(true);
    EXPECT_EQ(g.Focus(), &g.window->ImageFon2());
    EXPECT_TRUE(Game::Accessible(g.window->ImageFon2()).state().focused);
    EXPECT_EQ(Game::Accessible(g.window->ImageFon2()).text(QAccessible::Description),
              "Press Space to start. Then Tab and the arrow keys go from tile to tile, and Space "
              "slides the tile into the gap. r - new game, Esc - exit");
    g.Key(Qt::Key_Space);
    EXPECT_FALSE(g.window->ImageFon2().Visible());
    EXPECT_EQ(g.FocusSlot(), 1);
    EXPECT_TRUE(Game::Accessible(*g.Focus()).state().focused);
}

// Black at the edge, then yellow, on the tile with the focus alone.
TEST(KeyboardPlay, TheTileWithTheFocusIsFramed) {
    Game g(true);
    g.Key(Qt::Key_Space);
    QWidget* focused = g.Focus();
    ASSERT_NE(focused, nullptr);
    TImage& other = g.Tile(focused == &g.Tile(1) ? 2 : 1);
    const QImage marked = focused->grab().toImage();
    const QImage plain = other.grab().toImage();
    EXPECT_EQ(marked.pixelColor(0, 47), QColor(Qt::black));
    EXPECT_EQ(marked.pixelColor(4, 47), QColor(255, 221, 0));
    EXPECT_EQ(marked.pixelColor(47, 94), QColor(Qt::black));
    EXPECT_NE(plain.pixelColor(4, 47), QColor(255, 221, 0));
}

struct NavigationCase {
    const char* what;
    int from; // slot
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int to;
};

void PrintTo(const NavigationCase& c, std::ostream* out) {
    *out << c.what;
}

class KeyboardPlayFocus : public ::testing::TestWithParam<NavigationCase> {};

// On the solved board with tile 12 slid down: the gap in slot 12.
TEST_P(KeyboardPlayFocus, GoesOverTheTilesInTheBoardsOrder) {
    const NavigationCase& c = GetParam();
    Game g(true);
    g.Solve();
    Game::Press(g.Tile(12));
    g.window->TileOn(c.from)->setFocus();
    g.Key(c.key, c.modifiers);
    EXPECT_EQ(g.FocusSlot(), c.to);
    EXPECT_TRUE(g.window->ImageFon2().isHidden()) << "no key but Space presses";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardPlayFocus,
    ::testing::Values(
        NavigationCase{"tab to the next", 1, Qt::Key_Tab, {}, 2},
        NavigationCase{"tab over the gap", 11, Qt::Key_Tab, {}, 13},
        NavigationCase{"tab from the last round to the first", 16, Qt::Key_Tab, {}, 1},
        NavigationCase{"shift tab back", 6, Qt::Key_Backtab, Qt::ShiftModifier, 5},
        NavigationCase{"shift tab from the first to the last", 1, Qt::Key_Backtab,
                       Qt::ShiftModifier, 16},
        NavigationCase{"right along the row", 2, Qt::Key_Right, {}, 3},
        NavigationCase{"right stops at the edge", 4, Qt::Key_Right, {}, 4},
        NavigationCase{"right into the gap stops at the edge", 11, Qt::Key_Right, {}, 11},
        NavigationCase{"left stops at the edge", 5, Qt::Key_Left, {}, 5},
        NavigationCase{"down over the gap", 8, Qt::Key_Down, {}, 16},
        NavigationCase{"up over the gap", 16, Qt::Key_Up, {}, 8},
        NavigationCase{"up stops at the edge", 3, Qt::Key_Up, {}, 3},
        NavigationCase{"down along the column", 1, Qt::Key_Down, {}, 5}),
    test::RowNameFromWhat());

// Space on the tile with the focus does what a click on it does, cues and
// win and all; the focus goes to the win picture and comes back with Enter.
TEST(KeyboardPlay, SpaceSlidesTheTileWithTheFocusAsAClickDoes) {
    const int order[] = {12, 11, 1, 11, 12};
    Game typed(true);
    Game clicked;
    typed.Solve();
    clicked.Solve();
    for (const int k : order) {
        typed.Tile(k).setFocus();
        typed.Key(Qt::Key_Space);
        QTest::mouseClick(clicked.window->windowHandle(), Qt::LeftButton, {},
                          clicked.Tile(k).geometry().center());
        EXPECT_EQ(typed.TilePositions(), clicked.TilePositions()) << "after tile " << k;
    }
    EXPECT_EQ(typed.log, clicked.log);
    EXPECT_EQ(typed.log.back(), "cue Win");
    EXPECT_EQ(typed.Focus(), &typed.window->ImageWin());
    typed.Key(Qt::Key_Return);
    EXPECT_EQ(typed.Focus(), &typed.Tile(12));
}

struct BetweenCase {
    const char* what;
    Qt::Key between;
};

void PrintTo(const BetweenCase& c, std::ostream* out) {
    *out << c.what;
}

class KeyboardPlayWithoutAScreenReader : public testing::TestWithParam<BetweenCase> {};

// Without a screen reader nothing takes the focus but the window, and the
// keys of the keyboard play only type: a space or a tab between the letters
// of the give-up code still loses it.
TEST_P(KeyboardPlayWithoutAScreenReader, IsOff) {
    Game g;
    g.Solve();
    const std::vector<QPoint> solved = g.TilePositions();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Right, Qt::Key_Down, Qt::Key_Space})
        g.Key(key);
    EXPECT_EQ(g.Focus(), &*g.window);
    EXPECT_EQ(g.TilePositions(), solved);
    g.Key(Qt::Key_G);
    g.Key(Qt::Key_A);
    g.Key(Qt::Key_M);
    g.Key(GetParam().between);
    for (const Qt::Key key : {Qt::Key_E, Qt::Key_S, Qt::Key_T, Qt::Key_E, Qt::Key_R})
        g.Key(key);
    EXPECT_FALSE(g.window->ImageWin().Visible()) << "the code went on";
    EXPECT_FALSE(Game::Accessible(g.Tile(1)).state().focusable);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardPlayWithoutAScreenReader,
                         testing::Values(BetweenCase{"a space in the code", Qt::Key_Space},
                                         BetweenCase{"a tab in the code", Qt::Key_Tab}),
                         test::RowNameFromWhat());

} // namespace
} // namespace fifteen
