/*
 * Checks what a click on a tile does, from the table lookup to the picture, the cue and the win.
 * TileClick looks up the gap and the tile's slot; a hit exchanges EmptySlot and ClickedSlot,
 * shifts the picture one step and sounds a move, while a miss just sounds NoMove. Tiles 12 and 15
 * shift before their cue and test for the win, the others sound first. Pictures and cues write to
 * one shared log, so the tests can check the order of events as well as the result.
 */
#include "engine/move_table.h"
#include "engine/tile_moves.h"
#include "fake_players.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

using test::EventLog;

const std::string ShippedTable = std::string(FIFTEEN_DATA_DIR) + "/Napr.ini";

class TileClicks : public testing::Test {
  protected:
    // Starts from a solved board with the gap in slot 16. A test that arranges the tiles with the
    // gap elsewhere has to set EmptySlot itself, since Arrange works on the window alone.
    TileClicks() {
        game.Form1 = &window;
        game.Cues = &cues;
        game.SoundOn = true;
        game.MoveTableFile.Open(ShippedTable);
        window.ArrangeHome();
        game.EmptySlot = 16;
    }
    test::FakeWindow window;
    test::FakeCues cues{window.log};
    GameState game;
};

TEST_F(TileClicks, AnOrdinaryTileSoundsItsCueBeforeItShifts) {
    // The index is the slot and the value the tile, with entry 0 unused and a 0 for the gap.
    window.Arrange({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0});
    TileClick(game, 14); // tile 14 on slot 15, left of the gap
    EXPECT_EQ(window.log, (EventLog{"cue Move", "P14 left 342"}));
    // The lookup for gap 16 and slot 15 exchanged the two: the gap is now 15, the tile stands on
    // 16, and 2 means to the right, from 235 to 342.
    EXPECT_EQ(std::tie(game.EmptySlot, game.ClickedSlot, game.MoveDirection),
              std::make_tuple(15, 16, 2));
}

struct AwayCase {
    const char* what;
    int k;    // the tile clicked
    int slot; // where it stands
};

void PrintTo(const AwayCase& c, std::ostream* out) {
    *out << c.what;
}

class TileAwayFromTheGap : public TileClicks, public testing::WithParamInterface<AwayCase> {};

TEST_P(TileAwayFromTheGap, StaysAndSoundsNoMove) {
    const AwayCase& c = GetParam();
    // The gap in slot 1, tile 1 in slot 16.
    window.Arrange({0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1});
    game.EmptySlot = 1;
    TileClick(game, c.k);
    EXPECT_EQ(window.log, (EventLog{"cue NoMove"}));
    // On a miss nothing is exchanged: ClickedSlot holds the slot where the tile still stands and
    // MoveDirection is 0.
    EXPECT_EQ(std::tie(game.EmptySlot, game.ClickedSlot, game.MoveDirection),
              std::make_tuple(1, c.slot, 0));
}

// Tiles 12 and 15 have a handler of their own, the others share one.
INSTANTIATE_TEST_SUITE_P(Tiles, TileAwayFromTheGap,
                         testing::Values(AwayCase{"tile 1 across the board", 1, 16},
                                         AwayCase{"tile 12", 12, 12}, AwayCase{"tile 15", 15, 15},
                                         AwayCase{"tile 7", 7, 7}),
                         test::RowNameFromWhat());

TEST_F(TileClicks, TilesTwelveAndFifteenShiftFirstAndThenSoundWhenNotSolved) {
    window.Arrange({0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    TileClick(game, 15);
    EXPECT_EQ(window.log, (EventLog{"P15 left 342", "cue Move"}));
    window.log.clear();
    // Counted from 0, slot 12 is row 2, column 3 and slot 15 is row 3, column 2: they touch only
    // at a corner, so the tile stays.
    TileClick(game, 12); // the gap is now slot 15
    EXPECT_EQ(window.log, (EventLog{"cue NoMove"}));
}

struct WinCase {
    const char* what;
    bool soundOn;
    bool player;
    EventLog log;
};

void PrintTo(const WinCase& c, std::ostream* out) {
    *out << c.what;
}

class WinningMove : public TileClicks, public testing::WithParamInterface<WinCase> {};

TEST_P(WinningMove, ShowsTheWinPictureRepaintsAndPlaysTheWinSound) {
    const WinCase& c = GetParam();
    // One move from the end: tile 12 stands in slot 16, right below the gap in slot 12, so the
    // click slides it up from 340 to 233 and completes the board.
    window.Arrange({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 13, 14, 15, 12});
    game.EmptySlot = 12;
    game.SoundOn = c.soundOn;
    game.Cues = c.player ? &cues : nullptr;
    window.log.clear();
    TileClick(game, 12);
    EXPECT_EQ(window.log, c.log);
    EXPECT_TRUE(window.ImageWin().Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Sound, WinningMove,
    testing::Values(
        WinCase{"sound on", true, true, {"P12 top 233", "Win shown", "repaint", "cue Win"}},
        WinCase{"sound off", false, true, {"P12 top 233", "Win shown", "repaint"}},
        WinCase{"no cue player", true, false, {"P12 top 233", "Win shown", "repaint"}}),
    test::RowNameFromWhat());

// The last move of a game takes a tile out of slot 16 into slot 12 or 15, its home, so the other
// tiles need no test. Here the board is solved all along, yet clicking them brings up no win
// picture.
TEST_F(TileClicks, OnlyTilesTwelveAndFifteenTestForTheWin) {
    // A solved board, as a deal or the end of a won game leaves it.
    for (int k : {1, 4, 8, 11, 13, 14}) {
        window.log.clear();
        TileClick(game, k);
        EXPECT_EQ(window.log, (EventLog{"cue NoMove"})) << k;
    }
    EXPECT_FALSE(window.ImageWin().Visible());
}

TEST_F(TileClicks, TheBoardCanBeWonAgainAfterTheWinPictureIsHidden) {
    window.ImageWin().SetVisible(false);
    window.log.clear();
    // Down and up again: the first click moves tile 12 to slot 16 and breaks the solved order, the
    // second brings it home and wins anew.
    TileClick(game, 12);
    EXPECT_EQ(window.log, (EventLog{"P12 top 340", "cue Move"}));
    window.log.clear();
    TileClick(game, 12);
    EXPECT_EQ(window.log, (EventLog{"P12 top 233", "Win shown", "repaint", "cue Win"}));
}

struct FailedLookupCase {
    const char* what;
    std::string table; // empty: not open
    int code;
};

void PrintTo(const FailedLookupCase& c, std::ostream* out) {
    *out << c.what;
}

class FailedLookup : public TileClicks, public testing::WithParamInterface<FailedLookupCase> {};

TEST_P(FailedLookup, EndsTheClick) {
    const FailedLookupCase& c = GetParam();
    test::ScratchDir dir;
    if (c.table.empty()) {
        CloseMoveTable(game);
    } else {
        game.MoveTableFile.Open(dir.Write("table", c.table).string());
    }
    // One tile of each handler. The lookup comes before shift and cue in both, so a failure leaves
    // the log empty. The malformed record belongs to slot 12, but a lookup also reads the
    // direction of a record it passes over, so both clicks fail.
    for (int k : {14, 15}) {
        window.log.clear();
        try {
            TileClick(game, k);
            ADD_FAILURE() << "tile " << k << ": no error";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Code(), c.code) << "tile " << k;
        }
        EXPECT_TRUE(window.log.empty()) << "tile " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, FailedLookup,
                         testing::Values(FailedLookupCase{"table not open", "",
                                                          io_code::FileNotOpenForInput},
                                         FailedLookupCase{"malformed table", "16 12 x\n16 15 2\n",
                                                          io_code::InvalidNumericInput}),
                         test::RowNameFromWhat());

struct NoRecordCase {
    const char* what;
    std::string table;
};

void PrintTo(const NoRecordCase& c, std::ostream* out) {
    *out << c.what;
}

class TableWithoutARecord : public TileClicks, public testing::WithParamInterface<NoRecordCase> {};

TEST_P(TableWithoutARecord, NeverReplaysTheLastMove) {
    const NoRecordCase& c = GetParam();
    test::ScratchDir dir;
    TileClick(game, 15); // a real move: slides right, direction 2
    ASSERT_EQ(game.MoveDirection, 2);

    // The table is emptied under the running game; the gap is now slot
    // 15, and tile 11 sits left of tile 12.
    game.MoveTableFile.Open(dir.Write("table", c.table).string());
    window.log.clear();
    // Slot 11 lies right above the gap in slot 15, so the shipped table would move the tile. Here
    // nothing matches, and the 2 of the last move must give way to 0, or tile 11 would slide
    // right.
    TileClick(game, 11);
    EXPECT_EQ(window.log, (EventLog{"cue NoMove"}));
    EXPECT_EQ(std::tie(game.EmptySlot, game.ClickedSlot, game.MoveDirection),
              std::make_tuple(15, 11, 0));
    EXPECT_EQ(std::make_pair(window.Tile(11).Left(), window.Tile(11).Top()),
              std::make_pair(HomeLeft(11), HomeTop(11)));
}

INSTANTIATE_TEST_SUITE_P(Tables, TableWithoutARecord,
                         testing::Values(NoRecordCase{"an empty table", ""},
                                         NoRecordCase{"a table that starts with Ctrl-Z",
                                                      "\x1a"
                                                      "16 15 2\n11 12 4\n"}),
                         test::RowNameFromWhat());

TEST_F(TileClicks, ADirectionThatIsNoMoveExchangesTheSlotsButShiftsNothing) {
    test::ScratchDir dir;
    // For the cue a direction other than 0 is a move, so this hit sounds Move; 9 names no side, so
    // no picture shifts.
    game.MoveTableFile.Open(dir.Write("table", "16 15 9\n").string());
    window.Arrange({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0});
    TileClick(game, 14);
    EXPECT_EQ(window.log, (EventLog{"cue Move"}));
    EXPECT_EQ(std::tie(game.EmptySlot, game.ClickedSlot, game.MoveDirection),
              std::make_tuple(15, 16, 9));
}

TEST(Cues, SoundOnlyWhileSoundIsOn) {
    EventLog log;
    test::FakeCues cues(log);
    GameState game;
    game.Cues = &cues;
    for (bool soundOn : {false, true}) {
        game.SoundOn = soundOn;
        // The round with the sound off must leave no entry, so the four expected ones come from
        // the second round. There -1 sounds like 3, because 0 alone stands for no move.
        for (std::int32_t direction : {0, 3, -1}) {
            game.MoveDirection = direction;
            PlayMoveCue(game);
        }
        PlayWinSound(game);
    }
    EXPECT_EQ(log, (EventLog{"cue NoMove", "cue Move", "cue Move", "cue Win"}));
}

} // namespace
} // namespace fifteen
