// The keyboard commands over a window of fake pictures.
#include "engine/board.h"
#include "engine/keyboard.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "scratch_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fifteen {
namespace {

using test::EventLog;

enum class Board { Untouched, Dealt, Solved };

// The tiles start at their design positions, off the grid, as before the
// first deal.
struct Game {
    test::FakeWindow window;
    test::FakeCues cues{window.log};
    GameState state;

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
        if (home) return Board::Solved;
        return onGrid ? Board::Dealt : Board::Untouched;
    }
    int WinSounds() const {
        return static_cast<int>(std::count(window.log.begin(), window.log.end(), "cue Win"));
    }
};

struct KeyCase {
    const char* what;
    bool title;
    bool win;
    std::string buffer; // CodeBuffer before typing
    std::string typed;
    // expected
    bool soundOn; // starting from true
    Board board;
    bool winVisible;
    int winSounds;
    std::string bufferAfter;
};

class KeyboardTable : public testing::TestWithParam<KeyCase> {};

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
    if (c.board != Board::Untouched) {
        EXPECT_EQ(game.state.EmptySlot, 16);
    }
}

// Typed characters as bytes: 13 is Enter.
const std::string Enter(1, EnterKey);

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardTable,
    testing::Values(KeyCase{"m flips the sound", false, false, "", "m", false, Board::Untouched,
                            false, 0, ""},
                    KeyCase{"every m flips, also under both pictures", true, true, "", "mmm", false,
                            Board::Untouched, true, 0, ""},
                    KeyCase{"upper-case M and R only empty the buffer", false, false, "ga", "MR",
                            true, Board::Untouched, false, 0, ""},
                    KeyCase{"r deals once both pictures are gone", false, false, "es", "r", true,
                            Board::Dealt, false, 0, ""},
                    KeyCase{"r under the title stays in the buffer", true, false, "", "r", true,
                            Board::Untouched, false, 0, "r"},
                    KeyCase{"r under the win picture stays in the buffer", false, true, "", "r",
                            true, Board::Untouched, true, 0, "r"},
                    KeyCase{"the give-up code lays the board out solved", false, false, "",
                            "gamester", true, Board::Solved, true, 1, ""},
                    KeyCase{"the give-up code works beneath the title", true, false, "", "gamester",
                            true, Board::Solved, true, 1, ""},
                    KeyCase{"the give-up code does nothing while the win picture is up", false,
                            true, "", "gamester", true, Board::Untouched, true, 0, "gamester"},
                    KeyCase{"a space before the code gives a clean start", false, false, "ste",
                            " gamester", true, Board::Solved, true, 1, ""},
                    KeyCase{"an r left in the buffer loses the code and flips the sound", true,
                            false, "", "rgamester", false, Board::Untouched, false, 0, "ester"},
                    KeyCase{"a ninth code letter empties the buffer", false, false, "", "ttttttttt",
                            true, Board::Untouched, false, 0, ""},
                    KeyCase{"eight code letters stay", false, false, "", "ssssssss", true,
                            Board::Untouched, false, 0, "ssssssss"},
                    KeyCase{"Enter hides the win picture and leaves the tiles", false, true, "ga",
                            Enter, true, Board::Untouched, false, 0, ""},
                    KeyCase{"Enter without the win picture only empties the buffer", false, false,
                            "ga", Enter, true, Board::Untouched, false, 0, ""},
                    KeyCase{"Enter then the code again: a second win", false, false, "",
                            "gamester" + Enter + "gamester", true, Board::Solved, true, 2, ""}),
    [](const testing::TestParamInfo<KeyCase>& param) {
        return "case" + std::to_string(param.index);
    });

TEST(Keyboard, GiveUpShowsTheWinPictureOnScreenBeforeTheSound) {
    Game game;
    game.state.SoundOn = true;
    game.Type("gamester");
    const EventLog tail(game.window.log.end() - 3, game.window.log.end());
    EXPECT_EQ(tail, (EventLog{"Win shown", "repaint", "cue Win"}));
}

TEST(Keyboard, GiveUpIsSilentWithTheSoundOff) {
    Game game;
    game.Type("gamester");
    EXPECT_TRUE(game.window.ImageWin().Visible());
    EXPECT_EQ(game.WinSounds(), 0);
}

TEST(Keyboard, EscClosesTheTableAndTheWindowAndEmptiesTheBuffer) {
    for (const bool tableOpen : {true, false}) {
        test::ScratchWorkingDir dir;
        dir.CopyIn(std::filesystem::path(FIFTEEN_DATA_DIR) / MoveTableName);
        Game game;
        if (tableOpen) OpenMoveTable(game.state);
        game.state.CodeBuffer = "gam";

        game.Type(std::string(1, EscKey));

        EXPECT_FALSE(game.state.MoveTableFile.IsOpen());
        EXPECT_EQ(game.window.log, EventLog{"close"}) << "table open: " << tableOpen;
        EXPECT_EQ(game.state.CodeBuffer, "");
    }
}

} // namespace
} // namespace fifteen
