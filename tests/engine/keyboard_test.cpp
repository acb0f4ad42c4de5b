// The keyboard commands over a window of fake pictures.
#include "engine/board.h"
#include "engine/keyboard.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "row_name.h"
#include "scratch_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fifteen {
namespace {

using test::EventLog;

// What the picture positions alone tell about the board. Untouched means that at least one tile is
// off the grid.
enum class Board { Untouched, Dealt, Solved };

// The tiles start at their design positions, off the grid, as before the
// first deal.
struct Game {
    test::FakeWindow window;
    // Records into the window's log, so sounds and picture changes stand in one sequence. It takes
    // a reference to that log, so window has to be declared before it.
    test::FakeCues cues{window.log};
    GameState state;

    // SoundOn is left as GameState starts it; a test that expects a sound turns it on itself.
    Game() {
        state.Form1 = &window;
        state.Cues = &cues;
    }
    // The pictures up before typing, left out of the log.
    void Show(bool title, bool win) {
        window.ImageFon2().SetVisible(title);
        window.ImageWin().SetVisible(win);
        window.log.clear();
    }
    void Type(const std::string& keys) {
        for (char key : keys)
            FormKeyPress(state, key);
    }
    Board BoardState() {
        bool home = true;
        bool onGrid = true;
        for (int k = 1; k <= TileCount; ++k) {
            const Picture& tile = window.ImageP(k);
            home = home && tile.Left() == HomeLeft(k) && tile.Top() == HomeTop(k);
            onGrid = onGrid && SlotOfPosition(tile.Left(), tile.Top()) != 0;
        }
        // Home positions are grid points too, so this has to be asked first; otherwise a solved
        // board would pass for a dealt one.
        if (home) return Board::Solved;
        return onGrid ? Board::Dealt : Board::Untouched;
    }
    int WinSounds() const {
        return static_cast<int>(std::count(window.log.begin(), window.log.end(), "cue Win"));
    }
};

// One row of the table: the state before typing, the keys, and the state expected afterwards. The
// defaults stand for keys that change nothing, so a row names only what differs; designated
// initializers have to keep the order of the fields.
struct KeyCase {
    const char* what = "";
    bool title = false;   // the title picture up before typing
    bool win = false;     // the win picture up before typing
    std::string buffer{}; // CodeBuffer before typing
    std::string typed{};
    // expected
    bool soundOn = true; // starting from true
    Board board = Board::Untouched;
    bool winVisible = false;
    int winSounds = 0;
    std::string bufferAfter{};
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.what;
}

class KeyboardTable : public testing::TestWithParam<KeyCase> {};

// Compares the sound, board, pictures and buffer for each row, not just the part the row is about,
// so an unwanted side effect fails it too.
TEST_P(KeyboardTable, TypedCharactersHaveTheirEffect) {
    const KeyCase& c = GetParam();
    Game game;
    game.state.SoundOn = true;
    game.state.CodeBuffer = c.buffer;
    game.Show(c.title, c.win);

    game.Type(c.typed);

    EXPECT_EQ(game.state.SoundOn, c.soundOn);
    EXPECT_EQ(game.BoardState(), c.board);
    EXPECT_EQ(game.window.ImageWin().Visible(), c.winVisible);
    EXPECT_EQ(game.window.ImageFon2().Visible(), c.title)
        << "nothing typed touches the title picture";
    EXPECT_EQ(game.WinSounds(), c.winSounds);
    EXPECT_EQ(game.state.CodeBuffer, c.bufferAfter);
    // The gap is compared only after a deal or a solved layout, both of which end with it in slot
    // 16.
    if (c.board != Board::Untouched) {
        EXPECT_EQ(game.state.EmptySlot, 16);
    }
}

// Typed characters as bytes: 13 is Enter.
const std::string Enter(1, EnterKey);

// The buffer decides what a letter means. In gamester the m follows ga and counts as a code
// letter, so the sound stays on; in rgamester it follows rga, so it flips the sound and empties
// the buffer, and ester remains. Likewise the final r completes the code, while an r after es
// deals. Three m take the sound from true to false, true and false again. In the last row Enter
// has to hide the win picture, because the code has no effect while it is up.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardTable,
    testing::Values(
        KeyCase{.what = "m flips the sound", .typed = "m", .soundOn = false},
        KeyCase{.what = "every m flips, also under both pictures",
                .title = true,
                .win = true,
                .typed = "mmm",
                .soundOn = false,
                .winVisible = true},
        KeyCase{.what = "upper-case M and R only empty the buffer", .buffer = "ga", .typed = "MR"},
        KeyCase{.what = "r deals once both pictures are gone",
                .buffer = "es",
                .typed = "r",
                .board = Board::Dealt},
        KeyCase{.what = "r under the title stays in the buffer",
                .title = true,
                .typed = "r",
                .bufferAfter = "r"},
        KeyCase{.what = "r under the win picture stays in the buffer",
                .win = true,
                .typed = "r",
                .winVisible = true,
                .bufferAfter = "r"},
        KeyCase{.what = "the give-up code lays the board out solved",
                .typed = "gamester",
                .board = Board::Solved,
                .winVisible = true,
                .winSounds = 1},
        KeyCase{.what = "the give-up code works beneath the title",
                .title = true,
                .typed = "gamester",
                .board = Board::Solved,
                .winVisible = true,
                .winSounds = 1},
        KeyCase{.what = "the give-up code does nothing while the win picture is up",
                .win = true,
                .typed = "gamester",
                .winVisible = true,
                .bufferAfter = "gamester"},
        KeyCase{.what = "a space before the code gives a clean start",
                .buffer = "ste",
                .typed = " gamester",
                .board = Board::Solved,
                .winVisible = true,
                .winSounds = 1},
        KeyCase{.what = "an r left in the buffer loses the code and flips the sound",
                .title = true,
                .typed = "rgamester",
                .soundOn = false,
                .bufferAfter = "ester"},
        KeyCase{.what = "a ninth code letter empties the buffer", .typed = "ttttttttt"},
        KeyCase{.what = "eight code letters stay", .typed = "ssssssss", .bufferAfter = "ssssssss"},
        KeyCase{.what = "Enter hides the win picture and leaves the tiles",
                .win = true,
                .buffer = "ga",
                .typed = Enter},
        KeyCase{.what = "Enter without the win picture only empties the buffer",
                .buffer = "ga",
                .typed = Enter},
        KeyCase{.what = "Enter then the code again: a second win",
                .typed = "gamester" + Enter + "gamester",
                .board = Board::Solved,
                .winVisible = true,
                .winSounds = 2}),
    test::RowNameFromWhat());

TEST(Keyboard, GiveUpShowsTheWinPictureOnScreenBeforeTheSound) {
    Game game;
    game.state.SoundOn = true;
    game.Type("gamester");
    // The entries before these three come from the tiles being laid out. The repaint has to stand
    // before the cue because WaveCues plays through PlayAndWait: otherwise the picture could
    // appear only once the sound is over.
    const EventLog tail(game.window.log.end() - 3, game.window.log.end());
    EXPECT_EQ(tail, (EventLog{"Win shown", "repaint", "cue Win"}));
}

TEST(Keyboard, GiveUpIsSilentWithTheSoundOff) {
    Game game;
    // SoundOn is not set here: the test relies on a fresh GameState having it off.
    game.Type("gamester");
    EXPECT_TRUE(game.window.ImageWin().Visible());
    EXPECT_EQ(game.WinSounds(), 0);
}

struct EscCase {
    const char* what;
    bool tableOpen;
};

void PrintTo(const EscCase& c, std::ostream* out) {
    *out << c.what;
}

class EscKeyTable : public testing::TestWithParam<EscCase> {};

// Esc has to work with and without an open table, and the log must hold the close alone: no tile
// moves, no picture changes and no cue sounds.
TEST_P(EscKeyTable, ClosesTheTableAndTheWindowAndEmptiesTheBuffer) {
    // OpenMoveTable finds the table by its bare name in the working directory, so a copy is put
    // there. Declared before the game, the directory also outlives it.
    test::ScratchWorkingDir dir;
    dir.CopyIn(std::filesystem::path(FIFTEEN_DATA_DIR) / MoveTableName);
    Game game;
    if (GetParam().tableOpen) OpenMoveTable(game.state);
    game.state.CodeBuffer = "gam";

    game.Type(std::string(1, EscKey));

    EXPECT_FALSE(game.state.MoveTableFile.IsOpen());
    EXPECT_EQ(game.window.log, EventLog{"close"});
    EXPECT_EQ(game.state.CodeBuffer, "");
}

INSTANTIATE_TEST_SUITE_P(Keys, EscKeyTable,
                         testing::Values(EscCase{"the table open", true},
                                         EscCase{"the table closed", false}),
                         test::RowNameFromWhat());

} // namespace
} // namespace fifteen
