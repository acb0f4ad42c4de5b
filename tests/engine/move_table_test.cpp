/*
 * Checks the move table: opening and closing it, looking up a gap and a tile, and the contents of
 * the shipped table. LookUpMove takes the two slots by reference; on a hit it exchanges them and
 * sets MoveDirection, on a miss it leaves them and sets 0. The fixture writes small tables into a
 * scratch working directory, where OpenMoveTable finds them by name, and errors arrive as
 * EInOutError with a code. The shipped table is held against the rule of the board itself, worked
 * out by DirectionOnBoard.
 */
#include "engine/move_table.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "scratch_dir.h"
#include "unprivileged.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace fifteen {
namespace {

const std::string ShippedTable = std::string(FIFTEEN_DATA_DIR) + "/Napr.ini";

class MoveTable : public testing::Test {
  protected:
    // Writes "Napr.ini" into the working directory and opens it.
    void Table(std::string_view content) {
        dir.Write(MoveTableName, content);
        OpenMoveTable(game);
    }
    // Turns the outcome into a number, 0 for success, so a test can compare it directly and
    // RunUnprivileged can hand it back.
    int OpenCode() {
        try {
            OpenMoveTable(game);
        } catch (const EInOutError& error) {
            return error.Code();
        }
        return 0;
    }

    // Declared before game, so the game and its table are destroyed before the directory is.
    test::ScratchWorkingDir dir;
    GameState game;
};

TEST_F(MoveTable, AFailedOpenLeavesTheTableNotOpen) {
    EXPECT_EQ(OpenCode(), io_code::FileNotFound);
    EXPECT_FALSE(game.MoveTableFile.IsOpen());

    std::filesystem::create_directory(MoveTableName);
    EXPECT_EQ(OpenCode(), EISDIR);
    EXPECT_FALSE(game.MoveTableFile.IsOpen());
    std::filesystem::remove(MoveTableName);

    dir.Write(MoveTableName, "1 2 4\n");
    chmod(MoveTableName, 0);
    // Mode 0 does not stop root from reading, so the open runs unprivileged. The sum carries two
    // answers in one number: a table left open would add 100 and miss AccessDenied.
    EXPECT_EQ(
        test::RunUnprivileged([&] { return OpenCode() + (game.MoveTableFile.IsOpen() ? 100 : 0); }),
        io_code::AccessDenied);
}

TEST_F(MoveTable, ALookupWhileNotOpenRaises104AndChangesNothing) {
    std::int32_t gap = 16;
    std::int32_t tile = 12;
    // 7 is no direction of the board, so it shows whether a lookup wrote MoveDirection.
    game.MoveDirection = 7;
    try {
        LookUpMove(game, gap, tile);
        ADD_FAILURE() << "the lookup did not fail";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::FileNotOpenForInput);
        EXPECT_STREQ(error.what(), "I/O error 104");
    }
    EXPECT_EQ(std::tie(gap, tile, game.MoveDirection), std::make_tuple(16, 12, 7));
}

struct LookupCase {
    const char* what;
    std::string content;
    std::int32_t gap, tile;     // asked
    std::int32_t toGap, toTile; // left behind
    std::int32_t direction;     // MoveDirection was 7 before
};

void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.what;
}

class MoveTableLookup : public MoveTable, public testing::WithParamInterface<LookupCase> {};

TEST_P(MoveTableLookup, FindsTheFirstMatchingRecordAndReadsAfreshEveryTime) {
    const LookupCase& c = GetParam();
    Table(c.content);
    // The second round asks the same again from the start values; a row with a hit could fail
    // there if the first round had left the file behind the record it found.
    for (int round = 1; round <= 2; ++round) {
        std::int32_t gap = c.gap;
        std::int32_t tile = c.tile;
        game.MoveDirection = 7;
        LookUpMove(game, gap, tile);
        EXPECT_EQ(std::tie(gap, tile, game.MoveDirection),
                  std::make_tuple(c.toGap, c.toTile, c.direction))
            << "lookup " << round;
        EXPECT_EQ(game.MoveTableFile.Position(), 0U);
    }
}

// Numbers are read across blanks and line ends, and after the third the rest of the line is
// dropped. So in 16 11 3 16 12 3 the second triple is not a record, and the answer 1 comes from
// the next line. A lone CR does not end that dropped rest, which is why just the first record is
// found there. Ctrl-Z ends the table, $10 and $C are 16 and 12, and a missing direction reads as 0
// while the slots are still exchanged.
INSTANTIATE_TEST_SUITE_P(
    Records, MoveTableLookup,
    testing::Values(
        LookupCase{"hit", "1 2 4\n16 12 3\n16 15 2\n", 16, 12, 12, 16, 3},
        LookupCase{"hit on the last record", "1 2 4\n16 12 3\n16 15 2\n", 16, 15, 15, 16, 2},
        LookupCase{"miss", "1 2 4\n16 12 3\n", 16, 11, 16, 11, 0},
        LookupCase{"empty file", "", 16, 12, 16, 12, 0},
        LookupCase{"Ctrl-Z first",
                   "\x1a"
                   "16 12 3\n",
                   16, 12, 16, 12, 0},
        LookupCase{"the earlier of two records", "16 12 3\n16 12 1\n", 16, 12, 12, 16, 3},
        LookupCase{"a direction that is no move", "16 12 9\n", 16, 12, 12, 16, 9},
        LookupCase{"a direction missing at the end", "16 12", 16, 12, 12, 16, 0},
        LookupCase{"nothing after Ctrl-Z",
                   "1 2 4\n\x1a"
                   "16 12 3\n",
                   16, 12, 16, 12, 0},
        LookupCase{"text after the third number", "16 11 3 16 12 3\n16 12 1 x\n", 16, 12, 12, 16,
                   1},
        LookupCase{"a record over lines", "16\n\t12\n\n 3 junk\n16 15 2\n", 16, 15, 15, 16, 2},
        LookupCase{"hexadecimal", "$10 $C 3\n", 16, 12, 12, 16, 3},
        LookupCase{"CR line ends hide later records", "1 2 4\r16 12 3\r", 16, 12, 16, 12, 0},
        LookupCase{"CR line ends keep the first", "1 2 4\r16 12 3\r", 1, 2, 2, 1, 4},
        LookupCase{"no line end after the last record", "1 2 4\n16 12 3", 16, 12, 12, 16, 3},
        LookupCase{"blank lines after the last record", "16 12 3\n\n \n", 1, 2, 1, 2, 0}),
    test::RowNameFromWhat());

struct InvalidNumberCase {
    const char* what;
    std::string content;
    std::int32_t direction; // MoveDirection was 7 before
};

void PrintTo(const InvalidNumberCase& c, std::ostream* out) {
    *out << c.what;
}

class MoveTableInvalidNumber : public MoveTable,
                               public testing::WithParamInterface<InvalidNumberCase> {};

// The slots stay as asked in each row. MoveDirection turns 0 once a whole record has been read and
// passed over, as 3 4 4 is; if the bad number comes in the first record, it keeps its 7.
TEST_P(MoveTableInvalidNumber, Raises106AndTheTableIsStillRewound) {
    const InvalidNumberCase& c = GetParam();
    Table(c.content);
    std::int32_t gap = 16;
    std::int32_t tile = 12;
    game.MoveDirection = 7;
    try {
        LookUpMove(game, gap, tile);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::InvalidNumericInput);
    }
    EXPECT_EQ(std::tie(gap, tile, game.MoveDirection), std::make_tuple(16, 12, c.direction));
    // Rewound: the next lookup starts at the first byte and meets the
    // same fault again instead of reading on behind it.
    EXPECT_EQ(game.MoveTableFile.Position(), 0U);
    // The pair 1 and 2 stands in a valid last record of each table, so a lookup that went on
    // behind the bad number would find it and not throw.
    std::int32_t again = 1;
    std::int32_t other = 2;
    EXPECT_THROW(LookUpMove(game, again, other), EInOutError);
}

// In the last row, 2147483648 is one more than a signed 32-bit number can hold.
INSTANTIATE_TEST_SUITE_P(
    Records, MoveTableInvalidNumber,
    testing::Values(InvalidNumberCase{"first number of the first record", "1.5 2 4\n1 2 4\n", 7},
                    InvalidNumberCase{"second number", "16 1,2 3\n1 2 4\n", 7},
                    InvalidNumberCase{"first number after a miss", "3 4 4\nx 12 3\n1 2 4\n", 0},
                    InvalidNumberCase{"third number of the matching record", "16 12 3x\n1 2 4\n",
                                      7},
                    InvalidNumberCase{"a number too large", "16 12 2147483648\n1 2 4\n", 7}),
    test::RowNameFromWhat());

// Every lookup opens the table by its name, the first one after the open
// too: a table renamed over it is read, and a deleted one raises at that
// lookup what a missing one raises at the open, the slots left as they were.
TEST_F(MoveTable, EveryLookupReadsTheFileThatHasTheNameAtThatLookup) {
    std::int32_t gap = 0;
    std::int32_t tile = 0;
    const auto lookUp = [&] {
        // Fresh slots for each call. MoveDirection is not reset, so after the failed lookup it
        // still holds the 4 of the one before.
        gap = 16;
        tile = 12;
        LookUpMove(game, gap, tile);
        return std::make_tuple(gap, tile, game.MoveDirection);
    };
    Table("16 12 3\n");
    // The rename puts another file under the name after the open. A handle kept from the open
    // would still read the old record and answer 3; the 1 shows that the name counts.
    std::filesystem::rename(dir.Write("Napr.new", "16 12 1\n"), MoveTableName);
    EXPECT_EQ(lookUp(), std::make_tuple(12, 16, 1));
    std::filesystem::rename(dir.Write("Napr.new", "16 12 4\n"), MoveTableName);
    EXPECT_EQ(lookUp(), std::make_tuple(12, 16, 4));

    std::filesystem::remove(MoveTableName);
    try {
        lookUp();
        ADD_FAILURE() << "a deleted table was read";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::FileNotFound);
    }
    EXPECT_FALSE(game.MoveTableFile.IsOpen());
    EXPECT_EQ(std::make_tuple(gap, tile, game.MoveDirection), std::make_tuple(16, 12, 4));
}

TEST_F(MoveTable, CloseEndsTheTableAndIsHarmlessWhenNotOpen) {
    // Closing is tried before the first open and again after a close; neither may throw.
    EXPECT_NO_THROW(CloseMoveTable(game));
    Table("16 12 3\n");
    CloseMoveTable(game);
    EXPECT_FALSE(game.MoveTableFile.IsOpen());
    std::int32_t gap = 16;
    std::int32_t tile = 12;
    EXPECT_THROW(LookUpMove(game, gap, tile), EInOutError);
    EXPECT_NO_THROW(CloseMoveTable(game));
}

// The board's rule, worked out from rows and columns: a tile slides into a
// gap that borders it, up when it lies below the gap, and so on.
std::int32_t DirectionOnBoard(int gap, int tile) {
    // Gap 16 is row 3, column 3 and tile slot 12 is row 2, column 3, so the tile slides down: 3.
    // Comparing rows and columns instead of slot numbers keeps 4 and 5 apart, which follow each
    // other but lie on different rows.
    const int gapRow = (gap - 1) / 4, gapColumn = (gap - 1) % 4;
    const int tileRow = (tile - 1) / 4, tileColumn = (tile - 1) % 4;
    if (tileColumn == gapColumn && tileRow == gapRow + 1) return 1;
    if (tileRow == gapRow && tileColumn == gapColumn - 1) return 2;
    if (tileColumn == gapColumn && tileRow == gapRow - 1) return 3;
    if (tileRow == gapRow && tileColumn == gapColumn + 1) return 4;
    return 0;
}

TEST(ShippedMoveTable, HoldsExactlyTheFortyEightMovesOfTheBoard) {
    std::set<std::tuple<int, int, int>> expected;
    for (int gap = 1; gap <= 16; ++gap) {
        for (int tile = 1; tile <= 16; ++tile) {
            if (const int d = DirectionOnBoard(gap, tile); d != 0) expected.emplace(gap, tile, d);
        }
    }
    // Four rows and four columns with 3 neighbouring pairs each make 24 pairs, and each pair gives
    // two moves, one for either slot being the gap.
    ASSERT_EQ(expected.size(), 48U);

    TextFile file;
    file.Open(ShippedTable);
    // A multiset keeps repeated records, which a set would hide; the comparison below then demands
    // each move exactly once, in any order.
    std::multiset<std::tuple<int, int, int>> records;
    while (!file.AtTableEnd()) {
        const int gap = file.ReadNumber();
        const int tile = file.ReadNumber();
        const int direction = file.ReadNumber();
        file.SkipLine();
        records.emplace(gap, tile, direction);
    }
    const std::multiset<std::tuple<int, int, int>> once(expected.begin(), expected.end());
    EXPECT_EQ(records, once);
}

TEST(ShippedMoveTable, AnswersEveryPairOfSlotsAsTheBoardDoes) {
    GameState game;
    game.MoveTableFile.Open(ShippedTable);
    for (std::int32_t gap = 1; gap <= 16; ++gap) {
        for (std::int32_t tile = 1; tile <= 16; ++tile) {
            // LookUpMove may exchange its arguments, so it gets copies and the loop counters stay
            // intact.
            std::int32_t g = gap;
            std::int32_t t = tile;
            LookUpMove(game, g, t);
            const std::int32_t d = DirectionOnBoard(gap, tile);
            EXPECT_EQ(game.MoveDirection, d) << gap << " " << tile;
            EXPECT_EQ(std::make_pair(g, t),
                      d != 0 ? std::make_pair(tile, gap) : std::make_pair(gap, tile));
        }
    }
}

} // namespace
} // namespace fifteen
