/*
 * Checks the conversions between the board's slots and pixel positions, in both directions, and
 * the placing of one tile. The grid points written out here are the yardstick: SlotOfPosition must
 * turn a point into its slot and answer 0 for anything else, while PositionOfSlot, HomeLeft and
 * HomeTop must lead back to the same points. PlaceTile takes its tile and target from GameState
 * and is judged by what a FakeWindow records.
 */
#include "engine/board.h"
#include "fake_window.h"
#include "row_name.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

// Columns and rows lie 107 pixels apart; slot 7, for instance, is column 2 of row 1, counted from
// 0, at 235, 126.
constexpr int Lefts[] = {21, 128, 235, 342};
constexpr int Tops[] = {19, 126, 233, 340};

TEST(SlotOfPosition, NamesTheGridPointsRowByRowAndNothingElse) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(SlotOfPosition(Lefts[column], Tops[row]), row * 4 + column + 1);
        }
    }
}

struct PositionCase {
    const char* what;
    int left, top, slot;
};

void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.what;
}

class SlotOfAPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(SlotOfAPosition, IsTheSlotOfItsGridPointOrNone) {
    EXPECT_EQ(SlotOfPosition(GetParam().left, GetParam().top), GetParam().slot);
}

// Matching is exact: one pixel off, as at 22, 19, already gives 0. The last row lies one full step
// of 107 beyond slot 16, where a fifth column and row would be.
INSTANTIATE_TEST_SUITE_P(Positions, SlotOfAPosition,
                         testing::Values(PositionCase{"the first grid point", 21, 19, 1},
                                         PositionCase{"a grid point inside", 235, 126, 7},
                                         PositionCase{"the last grid point", 342, 340, 16},
                                         PositionCase{"up and left of the first", 17, 15, 0},
                                         PositionCase{"one right of a grid point", 22, 19, 0},
                                         PositionCase{"one below a grid point", 21, 20, 0},
                                         PositionCase{"the corner of the window", 0, 0, 0},
                                         PositionCase{"beyond the last", 449, 447, 0}),
                         test::RowNameFromWhat());

struct SlotCase {
    const char* what;
    std::int32_t slot, left, top;
};

void PrintTo(const SlotCase& c, std::ostream* out) {
    *out << c.what;
}

class PositionOfASlot : public testing::TestWithParam<SlotCase> {};

TEST_P(PositionOfASlot, GivesTheGridPointOfTheDealtSlotOrWritesNothing) {
    TileTable slots{};
    slots[3] = GetParam().slot;
    // Values no grid point has, so a slot outside 1 to 15 shows by leaving both as they were. Slot
    // 16 belongs to the gap and counts as outside too.
    std::int32_t left = -5;
    std::int32_t top = -6;
    PositionOfSlot(left, top, 3, slots);
    EXPECT_EQ(left, GetParam().left);
    EXPECT_EQ(top, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, PositionOfASlot,
    testing::Values(SlotCase{"slot 1", 1, 21, 19}, SlotCase{"slot 4", 4, 342, 19},
                    SlotCase{"slot 7", 7, 235, 126}, SlotCase{"slot 8", 8, 342, 126},
                    SlotCase{"slot 12", 12, 342, 233}, SlotCase{"slot 13", 13, 21, 340},
                    SlotCase{"slot 15", 15, 235, 340}, SlotCase{"slot 16 of the gap", 16, -5, -6},
                    SlotCase{"no slot", 0, -5, -6}, SlotCase{"a negative slot", -1, -5, -6},
                    SlotCase{"a slot beyond the board", 99, -5, -6}),
    test::RowNameFromWhat());

TEST(HomePosition, IsTheGridPointOfTheTilesOwnSlot) {
    for (int k = 1; k <= TileCount; ++k) {
        // Tile 12 gives column 11 % 4 = 3 and row 11 / 4 = 2, hence 342, 233.
        EXPECT_EQ(HomeLeft(k), Lefts[(k - 1) % 4]) << k;
        EXPECT_EQ(HomeTop(k), Tops[(k - 1) / 4]) << k;
    }
}

TEST(PlaceTile, MovesOnlyTileTileCounterLeftFirst) {
    test::FakeWindow window;
    GameState game;
    game.Form1 = &window;
    game.TargetLeft = 128;
    game.TargetTop = 233;
    // None of these names a tile; 16 is also where a deal leaves TileCounter.
    for (std::int32_t counter : {0, 16, -1}) {
        game.TileCounter = counter;
        PlaceTile(game);
    }
    EXPECT_TRUE(window.log.empty());

    game.TileCounter = 5;
    PlaceTile(game);
    EXPECT_EQ(window.log, (test::EventLog{"P5 left 128", "P5 top 233"}));
    EXPECT_EQ(window.Tile(4).Left(), DesignLeft(4)); // a neighbour stays at its design position
    EXPECT_EQ(window.Tile(6).Top(), DesignTop(6));
}

} // namespace
} // namespace fifteen
