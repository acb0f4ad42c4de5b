// The real window on the offscreen platform, with recording boxes and fake
// sound players: the creation sequence, the pictures, clicks and keys.
#include "engine/board.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "open_files.h"
#include "recording_boxes.h"
#include "row_name.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "shell/app_title.h"
#include "shell/main_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <thread>

namespace fifteen {
namespace {

using Log = test::EventLog;
using test::FakeCues;
using test::FakeMusic;

// Sound and music both on. The section names are in lower case, and the case matters: tests that
// write [Sound] expect the settings box.
const std::string GoodSettings = "[sound]\ntrue\n[music]\ntrue\n";

// What a Rig finds at its start. The defaults give a start without failures, so a test names only
// what it wants missing, malformed or failing.
struct Files {
    std::optional<std::string> userIni = GoodSettings; // nullopt: no file
    bool moveTable = true;
    bool musicFails = false;
    std::optional<std::string> moveTableText = std::nullopt; // nullopt: the shipped table
};

// A window started in a scratch directory holding `files`.
class Rig {
  public:
    // The files have to be in place before the window is made, because the window's constructor
    // runs the whole creation sequence and reads them there.
    explicit Rig(const Files& files = {}) {
        if (files.userIni) dir.Write(SettingsFileName, *files.userIni);
        // A text of its own wins over the moveTable flag; with no text and the flag off, the table
        // is simply absent.
        if (files.moveTableText)
            dir.Write(MoveTableName, *files.moveTableText);
        else if (files.moveTable)
            dir.CopyIn(std::filesystem::path(FIFTEEN_DATA_DIR) / MoveTableName);
        auto player = std::make_unique<FakeMusic>(log, game, files.musicFails);
        auto fakeCues = std::make_unique<FakeCues>(log);
        // Taken before the players are moved into the window. These pointers own nothing and must
        // not be used once the window is gone.
        music = player.get();
        cues = fakeCues.get();
        window.emplace(game, boxes, SoundPlayers{std::move(player), std::move(fakeCues)});
        // Noted before show(), so a test can tell the size the window was created with from one it
        // got later.
        shownAt = window->size();
        window->show();
        // EXPECT and not ASSERT, since ASSERT returns from the function and a constructor cannot
        // do that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*window));
    }

    // Null until the window has been shown. Events sent to this handle are routed to whichever
    // picture lies on top at the point, so a covered tile gets nothing.
    QWindow* Handle() { return window->windowHandle(); }
    // A left click at window coordinates, routed by Qt to the picture there.
    void ClickAt(QPoint at) { QTest::mouseClick(Handle(), Qt::LeftButton, {}, at); }
    // Aims at where the tile is now, not at its home, so clicking the same tile twice can send it
    // there and back.
    void ClickTile(int k) { ClickAt(Centre(window->ImageP(k))); }
    // A left click on `picture` that waits in the event queue, as one made
    // while the game is busy with a cue does.
    static void QueueClick(TImage& picture) {
        // The position is in the picture's own coordinates, because the event is posted straight
        // to the picture and not routed through the window. Qt's queue takes ownership of each
        // posted event and deletes it after delivery.
        const QPointF at = picture.rect().center();
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                &picture,
                new QMouseEvent(type, at, picture.mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                {}));
    }
    // Sends one key event per character. The key code is left unknown, so only the text can tell
    // the game what was typed.
    void Type(const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &*window, Qt::Key_unknown, QString(c), {});
    }
    void TypeEsc() { QTest::sendKeyEvent(QTest::Click, &*window, Qt::Key_Escape, "\x1b", {}); }
    void TypeEnter() { QTest::sendKeyEvent(QTest::Click, &*window, Qt::Key_Return, "\r", {}); }
    // The solved board with the gap in slot 16, the title gone.
    void SolvedBoard() {
        // The order matters: the click takes the title away, the code solves the board and brings
        // up the win picture, and Enter hides that picture so that clicks reach the tiles.
        ClickAt({200, 200});
        Type("gamester");
        TypeEnter();
    }
    static QPoint Centre(const TImage& picture) { return picture.geometry().center(); }
    // True while the tiles still lie where the form's design put them, which is how a window looks
    // whose creation sequence stopped before the deal.
    bool AtDesignPositions() {
        for (int k = 1; k <= TileCount; ++k) {
            const TImage& tile = window->ImageP(k);
            if (tile.pos() != QPoint(DesignLeft(k), DesignTop(k))) return false;
        }
        return true;
    }
    // SlotOfPosition gives 0 for a position that is no slot, so one tile off the grid makes this
    // false.
    bool OnGrid() {
        for (int k = 1; k <= TileCount; ++k)
            if (SlotOfPosition(window->ImageP(k).Left(), window->ImageP(k).Top()) == 0)
                return false;
        return true;
    }

    test::ScratchWorkingDir dir;
    Log log;
    GameState game;
    test::RecordingBoxes boxes;
    FakeMusic* music = nullptr;
    FakeCues* cues = nullptr;
    QSize shownAt;
    // Declared last so that it is destroyed first: the window and its players use the game, the
    // boxes and the log, which must outlive them.
    std::optional<TForm1> window;
};

const Log MusicStarted{"open g_3.mid", "milliseconds", "start 9000", "play"};

// The defaults describe a start in which nothing is reported, the win picture is hidden, the table
// is open and the tiles are dealt. Each row states only how it departs from that.
struct CreationCase {
    const char* what = "";
    Files files{};
    // The texts of the boxes in the order they came up.
    std::vector<std::string> boxes{};
    bool winVisible = false;
    bool tableOpen = true;
    bool dealt = true;
    // Compared with the whole log, so an empty one means that no call to the players was logged.
    Log music{};
};

void PrintTo(const CreationCase& c, std::ostream* out) {
    *out << c.what;
}

class CreationSequence : public testing::TestWithParam<CreationCase> {};

TEST_P(CreationSequence, StopsAtAFailingFileAndTheWindowStillComesUp) {
    const CreationCase& c = GetParam();
    Rig rig(c.files);
    TForm1& window = *rig.window;

    EXPECT_EQ(rig.boxes.shown, c.boxes);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ImageFon2().Visible()) << "the title picture is on top";
    EXPECT_EQ(window.ImageWin().Visible(), c.winVisible);
    EXPECT_EQ(rig.game.MoveTableFile.IsOpen(), c.tableOpen);
    EXPECT_EQ(rig.log, c.music);
    // A deal leaves the gap in slot 16. Without one the gap's slot is still 0 and the tiles have
    // not left their design positions.
    if (c.dealt) {
        EXPECT_TRUE(rig.OnGrid());
        EXPECT_EQ(rig.game.EmptySlot, 16);
    } else {
        EXPECT_TRUE(rig.AtDesignPositions());
        EXPECT_EQ(rig.game.EmptySlot, 0);
    }
}

// A missing User.ini ends the sequence at once: the table stays closed although its file is there,
// and the win picture is not yet hidden. Malformed settings or music that cannot open only bring
// up a box. The rows that also lack Napr.ini show this, since the second box can come only from a
// sequence that went on.
INSTANTIATE_TEST_SUITE_P(
    Steps, CreationSequence,
    testing::Values(
        // The music starts before the move table is opened.
        CreationCase{.what = "all files", .music = MusicStarted},
        CreationCase{.what = "music off", .files = {.userIni = "[sound]\ntrue\n[music]\nfalse\n"}},
        CreationCase{.what = "User.ini missing",
                     .files = {.userIni = std::nullopt},
                     .boxes = {"File not found."},
                     .winVisible = true,
                     .tableOpen = false,
                     .dealt = false},
        // Music that cannot open is reported, and the game goes on without it.
        CreationCase{.what = "music cannot open",
                     .files = {.musicFails = true},
                     .boxes = {"The music device is not ready."}},
        CreationCase{.what = "music cannot open, Napr.ini missing",
                     .files = {.moveTable = false, .musicFails = true},
                     .boxes = {"The music device is not ready.", "File not found."},
                     .tableOpen = false,
                     .dealt = false},
        CreationCase{.what = "Napr.ini missing",
                     .files = {.moveTable = false},
                     .boxes = {"File not found."},
                     .tableOpen = false,
                     .dealt = false,
                     .music = MusicStarted},
        CreationCase{.what = "User.ini malformed, Napr.ini missing",
                     .files = {.userIni = "[Sound]\ntrue\n", .moveTable = false},
                     .boxes = {test::SettingsBoxShown, "File not found."},
                     .tableOpen = false,
                     .dealt = false}),
    test::RowNameFromWhat());

// Notes what the creation sequence had done when the settings box came up.
class SettingsStepBoxes final : public ErrorBoxes {
  public:
    // Keeps a reference, since the window does not exist yet when the boxes are made; game_.Form1
    // is read only when the box is asked for.
    explicit SettingsStepBoxes(const GameState& game) : game_(game) {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    // Called while the window's constructor is still running, so the state has to be noted here;
    // by the time the test can look, later steps have changed it.
    void ShowSettingsError() override {
        ++settingsBoxes;
        userIniOpen = test::HoldsOpen(SettingsFileName);
        winPictureVisible = game_.Form1->ImageWin().Visible();
    }

    std::vector<std::string> errors;
    int settingsBoxes = 0;
    bool userIniOpen = false;
    bool winPictureVisible = false;

  private:
    const GameState& game_;
};

TEST(Window, TheSettingsBoxComesOnceUserIniIsClosedAndBeforeTheNextStep) {
    test::ScratchWorkingDir dir;
    dir.Write(SettingsFileName, "[Sound]\ntrue\n[music]\nfalse\n");
    dir.CopyIn(std::filesystem::path(FIFTEEN_DATA_DIR) / MoveTableName);
    GameState game;
    SettingsStepBoxes boxes(game);
    // All the boxes' notes are taken during this line; the checks below compare them with the
    // state after the sequence has ended.
    TForm1 window(game, boxes, SoundPlayers{});

    EXPECT_EQ(boxes.settingsBoxes, 1);
    EXPECT_FALSE(boxes.userIniOpen);
    EXPECT_TRUE(boxes.winPictureVisible) << "the win picture is hidden only after the box";
    EXPECT_TRUE(boxes.errors.empty());
    EXPECT_FALSE(window.ImageWin().Visible());
    EXPECT_TRUE(game.MoveTableFile.IsOpen()) << "the sequence went on";
}

TEST(Window, IsABorderlessCentredSquareThatShrinksWhenTheTitleGoes) {
    Rig rig;
    TForm1& window = *rig.window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.windowTitle(), ApplicationTitle());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(rig.shownAt, QSize(454, 454));
    EXPECT_EQ(window.size(), QSize(454, 454));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the player cannot resize it";
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // The max keeps the window's corner on a desktop smaller than the window: a width of 400 would
    // give (400 - 454) / 2 = -27, and 0 is used instead.
    EXPECT_EQ(window.pos(), QPoint(desktop.left() + std::max(0, (desktop.width() - 454) / 2),
                                   desktop.top() + std::max(0, (desktop.height() - 454) / 2)));

    rig.ClickAt({200, 200});
    EXPECT_FALSE(window.ImageFon2().Visible());
    // Only the height changes, by one pixel. The fixed minimum and maximum have to follow it, or
    // the window could not take the new size.
    EXPECT_EQ(window.size(), QSize(454, 453));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

// A table whose one record sends tile 12 right, past the board's edge: the
// window grows to show the tile whole, and stays where it is.
TEST(Window, ARefitFollowsATileMovedPastTheEdge) {
    Rig rig({.moveTableText = "16 12 2\n"});
    TForm1& window = *rig.window;
    rig.SolvedBoard();
    const QPoint placed = window.pos();
    rig.ClickTile(12);
    // With the gap in slot 16, below tile 12, an ordinary move would go down. The tile goes right
    // because the move comes from the table's record.
    EXPECT_EQ(window.ImageP(12).pos(), QPoint(HomeLeft(12) + GridStep, HomeTop(12)));
    // The width now ends exactly at the moved tile's right edge; the height stays as it was
    // without the title.
    EXPECT_EQ(window.size(), QSize(HomeLeft(12) + GridStep + TileSize, 453));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.pos(), placed);
}

TEST(Window, TheTitleAndWinPicturesCoverTheBoardThroughTheirStates) {
    Rig rig;
    TForm1& window = *rig.window;
    // Where tile 1 lies as dealt. The code later sends the tile home, but this point still serves
    // to ask which picture is on top there.
    const QPoint tile1 = Rig::Centre(window.ImageP(1));

    // title: a click on a tile's place hits the title picture
    rig.Type("gamester");
    EXPECT_TRUE(window.ImageFon2().Visible()) << "title, give-up done beneath";
    EXPECT_TRUE(window.ImageWin().Visible());
    EXPECT_EQ(window.ImageP(1).pos(), QPoint(HomeLeft(1), HomeTop(1)));

    rig.ClickAt(tile1);
    EXPECT_FALSE(window.ImageFon2().Visible()) << "won";
    EXPECT_TRUE(window.ImageWin().Visible());
    // childAt gives the topmost visible child, so this checks the stacking order and not just the
    // visibility.
    EXPECT_EQ(window.childAt(tile1), &window.ImageWin());

    // Tile 12 lies beside the gap and would move if the click got through, so its unchanged
    // position shows that the win picture took it.
    rig.ClickAt(Rig::Centre(window.ImageP(12)));
    EXPECT_TRUE(window.ImageWin().Visible()) << "a click on the win picture does nothing";
    EXPECT_EQ(window.ImageP(12).pos(), QPoint(HomeLeft(12), HomeTop(12)));

    rig.TypeEnter();
    EXPECT_FALSE(window.ImageWin().Visible()) << "play";
    EXPECT_EQ(window.childAt(Rig::Centre(window.ImageP(1))), &window.ImageP(1));
    for (int k = 1; k <= TileCount; ++k) // Enter deals nothing: the board stays solved
        EXPECT_EQ(window.ImageP(k).pos(), QPoint(HomeLeft(k), HomeTop(k)));
    EXPECT_TRUE(rig.boxes.shown.empty());
}

TEST(Window, TheRightmostColumnUnderTheTitleIsTheBoard) {
    Rig rig;
    // The window is 454 pixels wide, so x = 453 is its last column. The title does not reach it:
    // the click lands on the board picture and leaves the title up.
    rig.ClickAt({453, 200});
    EXPECT_TRUE(rig.window->ImageFon2().Visible());
    EXPECT_EQ(rig.window->childAt(453, 200), &rig.window->ImageFon());
    EXPECT_TRUE(rig.boxes.shown.empty());
}

// Task switchers and dense screens ask for large icons; each size must be
// there as its own picture, not a 32 x 32 one blown up. The window gets them
// once it has been drawn.
TEST(Window, TheIconComesInEverySizeFrom32To512) {
    Rig rig;
    const QList<QSize> sizes{{32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}, {512, 512}};
    // qWaitFor keeps handling events until the condition holds or its time runs out, which gives
    // the window the chance to be drawn. The whole list is compared, so an extra size or another
    // order fails too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.window->windowIcon().availableSizes() == sizes; }))
        << "the window offers " << rig.window->windowIcon().availableSizes().size() << " sizes";
    const QIcon icon = rig.window->windowIcon();
    for (const QSize& size : sizes) {
        // QIcon scales a larger picture down but does not blow a smaller one up, so a missing
        // large size shows as an image smaller than asked for.
        const QImage image = icon.pixmap(size).toImage();
        EXPECT_EQ(image.size(), size) << "no picture of " << size.width() << " pixels";
    }
}

// On the solved board tile 12 can move down into the gap and tile 11 cannot
// move. A moving tile leaves the pointer at once, so a double click counts
// twice only on a tile that stays: its cue would sound twice.
void Click(Rig& rig, QPoint at) {
    rig.ClickAt(at);
}

// Pressed at the tile's centre and released 107 pixels to the left, off the tile.
void ReleaseOutside(Rig& rig, QPoint at) {
    QTest::mousePress(rig.Handle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(rig.Handle(), Qt::LeftButton, {}, at - QPoint(107, 0));
}

void DoubleClick(Rig& rig, QPoint at) {
    QTest::mouseDClick(rig.Handle(), Qt::LeftButton, {}, at);
}

void RightClick(Rig& rig, QPoint at) {
    QTest::mouseClick(rig.Handle(), Qt::RightButton, {}, at);
}

void MiddleClick(Rig& rig, QPoint at) {
    QTest::mouseClick(rig.Handle(), Qt::MiddleButton, {}, at);
}

// One pointer action on one tile of the solved board, with whether the tile moves and the exact
// cues expected.
struct PointerActCase {
    const char* what;
    int tile;
    void (*act)(Rig&, QPoint);
    bool moved;
    Log cues;
};

void PrintTo(const PointerActCase& c, std::ostream* out) {
    *out << c.what;
}

class PointerOnATile : public testing::TestWithParam<PointerActCase> {};

TEST_P(PointerOnATile, OnlyALeftPressAndReleaseOnTheSamePictureClicks) {
    const PointerActCase& c = GetParam();
    Rig rig;
    rig.SolvedBoard();
    // Drops what the start logged, so that only the cues of the action itself are compared.
    rig.log.clear();
    const TImage& tile = rig.window->ImageP(c.tile);
    const QPoint from = tile.pos();
    c.act(rig, Rig::Centre(tile));
    EXPECT_EQ(tile.pos() != from, c.moved);
    EXPECT_EQ(rig.log, c.cues);
}

// Tile 12 serves wherever nothing may happen, because a plain click does move it: if it stays, the
// action did not count as a click. The double click uses tile 11, where the single NoMove cue
// shows that it counted once.
INSTANTIATE_TEST_SUITE_P(
    Window, PointerOnATile,
    testing::Values(PointerActCase{"click", 12, Click, true, {"cue Move"}},
                    PointerActCase{"released outside", 12, ReleaseOutside, false, {}},
                    PointerActCase{"double click", 11, DoubleClick, false, {"cue NoMove"}},
                    PointerActCase{"right button", 12, RightClick, false, {}},
                    PointerActCase{"middle button", 12, MiddleClick, false, {}}),
    test::RowNameFromWhat());

// The first click moves tile 12 into the gap and the second brings it back, which solves the board
// again. The second round shows that Enter after a win leaves the board ready to be won once more.
TEST(Window, MovingTile12DownAndUpWinsAgainAfterEachEnter) {
    Rig rig;
    rig.SolvedBoard();
    for (int round = 0; round < 2; ++round) {
        rig.log.clear();
        rig.ClickTile(12);
        EXPECT_FALSE(rig.window->ImageWin().Visible());
        rig.ClickTile(12);
        EXPECT_TRUE(rig.window->ImageWin().Visible()) << "round " << round;
        EXPECT_EQ(rig.log, (Log{"cue Move", "cue Win"})) << "no move cue on the winning move";
        rig.TypeEnter();
    }
    // Tile 15 is the gap's other neighbour on the solved board, to its left.
    rig.ClickTile(15);
    rig.ClickTile(15);
    EXPECT_TRUE(rig.window->ImageWin().Visible()) << "tile 15 wins too";
}

// A tile to click and whether it has already shifted when its cue sounds.
struct CueOrderCase {
    const char* what;
    int tile;
    std::vector<int> before; // tiles clicked first, from the solved board
    bool shiftedAtCue;
};

void PrintTo(const CueOrderCase& c, std::ostream* out) {
    *out << c.what;
}

class CueAndShift : public testing::TestWithParam<CueOrderCase> {};

// Tiles 12 and 15 shift before their cue, the others after it.
TEST_P(CueAndShift, TheCueComesAfterTheShiftOnlyForTiles12And15) {
    const CueOrderCase& c = GetParam();
    Rig rig;
    rig.SolvedBoard();
    // These clicks come before the callback is set, so their cues leave `shifted` empty.
    for (int k : c.before)
        rig.ClickTile(k);
    TImage& tile = rig.window->ImageP(c.tile);
    const QPoint from = tile.pos();
    // Empty means that no cue played, which is kept apart from a cue that played before the shift.
    std::optional<bool> shifted;
    // Runs while the cue plays, inside the tile's click handler, and so sees the position at that
    // very moment.
    rig.cues->whilePlaying = [&] { shifted = tile.pos() != from; };
    rig.ClickTile(c.tile);
    ASSERT_TRUE(shifted.has_value()) << "no cue played";
    EXPECT_EQ(*shifted, c.shiftedAtCue);
    EXPECT_NE(tile.pos(), from) << "the tile did not move";
}

// Tiles 11 and 8 cannot move on the solved board. Moving tile 12 down first opens slot 12, which
// has tile 11 to its left and tile 8 above.
INSTANTIATE_TEST_SUITE_P(Window, CueAndShift,
                         testing::Values(CueOrderCase{"tile 12", 12, {}, true},
                                         CueOrderCase{"tile 15", 15, {}, true},
                                         CueOrderCase{"tile 11 after 12", 11, {12}, false},
                                         CueOrderCase{"tile 8 after 12", 8, {12}, false}),
                         test::RowNameFromWhat());

TEST(Window, AClickDuringACueIsHandledAfterTheFirstClick) {
    Rig rig;
    rig.SolvedBoard();
    rig.ClickTile(12); // the gap is now slot 12, tile 11 beside it
    TImage& tile11 = rig.window->ImageP(11);
    TImage& tile8 = rig.window->ImageP(8);
    std::vector<int> tile11LeftAtCue;
    rig.cues->whilePlaying = [&] {
        tile11LeftAtCue.push_back(tile11.Left());
        // Only the first cue queues a click; otherwise every cue would bring on another.
        if (tile11LeftAtCue.size() > 1) return;
        Rig::QueueClick(tile8);
    };
    // The cue of this click records tile 11 at its home and queues the click on tile 8. The
    // handler then ends by shifting tile 11 into slot 12, and only processEvents below delivers
    // the queued click. Tile 8 no longer borders the gap, but its cue still sounds and records the
    // new position. Handled inside the first cue, it would have recorded the old one.
    rig.ClickTile(11);
    QCoreApplication::processEvents();
    // Tile 11 shifts as its handler's last act: the second cue found it done.
    EXPECT_EQ(tile11LeftAtCue, (std::vector<int>{HomeLeft(11), HomeLeft(12)}));
}

struct TableCase {
    const char* what;
    bool tableFile;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.what;
}

class EscWithATable : public testing::TestWithParam<TableCase> {};

TEST_P(EscWithATable, ClosesTheWindowWithOrWithoutAnOpenTable) {
    Rig rig({.moveTable = GetParam().tableFile});
    // Without a table file the creation sequence has already shown a box, so the count is compared
    // and not expected to be zero.
    const std::size_t boxesBefore = rig.boxes.shown.size();
    rig.TypeEsc();
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_FALSE(rig.game.MoveTableFile.IsOpen());
    EXPECT_EQ(rig.boxes.shown.size(), boxesBefore) << "no box at Esc";
}

INSTANTIATE_TEST_SUITE_P(Window, EscWithATable,
                         testing::Values(TableCase{"the table open", true},
                                         TableCase{"no table file", false}),
                         test::RowNameFromWhat());

TEST(Window, NothingQueuedBehindEscIsHandled) {
    // Input that waits behind Esc while a cue plays: a tile click, then keys
    // that would deal anew or give up. None of it may reach the game once Esc
    // has closed the window and the move table.
    Rig rig;
    rig.SolvedBoard();
    rig.ClickTile(12); // the gap is now slot 12, tile 11 beside it
    TImage& tile8 = rig.window->ImageP(8);
    const QPoint tile8At = tile8.pos();
    rig.cues->whilePlaying = [&] {
        rig.cues->whilePlaying = nullptr;
        // Posted and not sent, so that the keys wait in the queue in this order, together with the
        // tile click.
        const auto key = [&](int code, const QString& text) {
            QCoreApplication::postEvent(&*rig.window,
                                        new QKeyEvent(QEvent::KeyPress, code, {}, text));
        };
        key(Qt::Key_Escape, "\x1b");
        Rig::QueueClick(tile8);
        key(Qt::Key_R, "r");
        key(Qt::Key_unknown, "gamester");
    };
    rig.ClickTile(11);
    // Removes the cue of the click just made; a cue logged from here on would come from the queued
    // input.
    rig.log.clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_FALSE(rig.game.MoveTableFile.IsOpen());
    EXPECT_TRUE(rig.boxes.shown.empty()) << rig.boxes.shown.front();
    // A click on a tile that cannot move still sounds a cue, so the empty log shows that the click
    // was dropped, which the tile's position alone would not.
    EXPECT_TRUE(rig.log.empty()) << "a cue after Esc: " << rig.log.front();
    EXPECT_EQ(tile8.pos(), tile8At);
    EXPECT_FALSE(rig.window->ImageWin().Visible());
    EXPECT_EQ(rig.game.CodeBuffer, "");
}

TEST(Window, TypedTextReachesTheKeyboardAsBytes) {
    Rig rig;
    rig.Type("ga\u044fmester"); // a letter beyond Latin-1 empties the buffer
    EXPECT_FALSE(rig.window->ImageWin().Visible());
    rig.Type(" ");
    // A key event may carry several characters.
    QTest::sendKeyEvent(QTest::Click, &*rig.window, Qt::Key_unknown, "gamester", {});
    // One event carrying all eight characters solves the board just as eight separate events do.
    EXPECT_TRUE(rig.window->ImageWin().Visible());
}

// One key pressed between two pieces of typed text. The code's win and the sound switch tell
// whether the game took the key as a typed character.
struct KeyCase {
    const char* what;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    const char* before;
    const char* after;
    bool win;
    bool soundFlips;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.what;
}

class KeyBetween : public testing::TestWithParam<KeyCase> {};

// Only keys that type a character reach the game: one key pressed between
// `before` and `after` either counts as typed or is not there at all.
TEST_P(KeyBetween, KeysThatTypeNoCharacterReachNoHandler) {
    const KeyCase& c = GetParam();
    Rig rig;
    const bool soundBefore = rig.game.SoundOn;
    rig.Type(c.before);
    // Sent with its text even where the key should not count, so the game has to go by the key and
    // its modifiers as well.
    QTest::sendKeyEvent(QTest::Click, &*rig.window, c.key, QString(c.text), c.modifiers);
    rig.Type(c.after);
    EXPECT_EQ(rig.window->ImageWin().Visible(), c.win);
    EXPECT_EQ(rig.game.SoundOn != soundBefore, c.soundFlips);
}

// Delete between "gam" and "ester" must vanish for the code to be complete, so a win is expected.
// Alt+m between "ga" and "ester" must vanish too, which leaves "gaester" and no win. Plain m
// counts both ways: it completes the code there, and alone it flips the sound.
INSTANTIATE_TEST_SUITE_P(
    Window, KeyBetween,
    testing::Values(
        KeyCase{"Delete (X11 says 0x7F)", Qt::Key_Delete, "\x7f", {}, "gam", "ester", true, false},
        KeyCase{"keypad Delete", Qt::Key_Delete, "\x7f", Qt::KeypadModifier, "gam", "ester", true,
                false},
        KeyCase{"Alt+m in the code", Qt::Key_M, "m", Qt::AltModifier, "ga", "ester", false, false},
        KeyCase{"Alt+m alone", Qt::Key_M, "m", Qt::AltModifier, "", "", false, false},
        KeyCase{"logo key+m alone", Qt::Key_M, "m", Qt::MetaModifier, "", "", false, false},
        KeyCase{"plain m in the code", Qt::Key_M, "m", {}, "ga", "ester", true, false},
        KeyCase{"plain m alone", Qt::Key_M, "m", {}, "", "", false, true},
        // Ctrl+M types Enter, which empties the buffer.
        KeyCase{"Ctrl+M in the code", Qt::Key_M, "\r", Qt::ControlModifier, "gam", "ester", false,
                false}),
    test::RowNameFromWhat());

TEST(Window, TileClicksFailInTheBoxWhenTheTableIsNotOpen) {
    Rig rig({.moveTable = false});
    rig.ClickAt({200, 200});
    rig.TypeEnter();
    rig.ClickTile(1);
    // The first box comes from the creation sequence and the second from the click on the tile,
    // which must not move it.
    EXPECT_EQ(rig.boxes.shown, (std::vector<std::string>{"File not found.", "I/O error 104."}));
    EXPECT_TRUE(rig.AtDesignPositions());
}

TEST(Window, TheMusicRestartsOnTheWindowsThreadAndStopsWithTheWindow) {
    Rig rig;
    rig.log.clear();
    // The join makes sure that the notification has returned before the log is read, so an empty
    // log means that the restart was not done on the other thread.
    std::thread([&] { rig.music->onNotify(); }).join();
    EXPECT_TRUE(rig.log.empty()) << "the restart waits for the window's thread";
    QCoreApplication::processEvents();
    // The restart finds the move table open, unlike the first play, which came before that step of
    // the creation sequence.
    EXPECT_EQ(rig.log, (Log{"start 9000", "play, table open"}));
    EXPECT_EQ(rig.music->playThread, std::this_thread::get_id());

    // Destroys the players with the window, so `rig.music` dangles from here on; the log belongs
    // to the rig and can still be read.
    rig.window.reset();
    EXPECT_EQ(rig.log.back(), "music destroyed");
}

} // namespace
} // namespace fifteen
