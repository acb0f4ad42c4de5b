/*
 * Checks the arithmetic between slot numbers and picture positions in both directions, and the
 * step that moves one tile's picture to the target. Slots run from 1 at the top left, row by row,
 * and 0 stands for a position off the grid. The expected numbers come from two local tables, so
 * the board code is not checked against itself.
 */
#include "engine/board.h"
#include "fake_window.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

// Neighbouring grid points lie 107 apart both ways. Slot 7 is row 1, column 2 counted from 0,
// hence left 235 and top 126.
constexpr int Lefts[] = {21, 128, 235, 342};
constexpr int Tops[] = {19, 126, 233, 340};

TEST(SlotOfPosition, NamesTheGridPointsRowByRowAndNothingElse) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(SlotOfPosition(Lefts[column], Tops[row]), row * 4 + column + 1);
        }
    }
    const struct {
        int left, top, slot;
    } cases[] = {
        {21, 19, 1}, {235, 126, 7}, {342, 340, 16}, {17, 15, 0},
        {22, 19, 0}, {21, 20, 0},   {0, 0, 0},      {449, 447, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlotOfPosition(c.left, c.top), c.slot) << c.left << "," << c.top;
}

TEST(PositionOfSlot, GivesTheGridPointOfTheDealtSlotOrWritesNothing) {
    const struct {
        std::int32_t slot, left, top;
    } cases[] = {
        {1, 21, 19},    {4, 342, 19}, {7, 235, 126}, {8, 342, 126}, {12, 342, 233}, {13, 21, 340},
        {15, 235, 340}, {16, -5, -6}, {0, -5, -6},   {-1, -5, -6},  {99, -5, -6},
    };
    // -5 and -6 are no grid values, so they show that nothing was written. Slot 16 counts as
    // outside here, like 0 and 99.
    for (const auto& c : cases) {
        TileTable slots{};
        slots[3] = c.slot;
        std::int32_t left = -5;
        std::int32_t top = -6;
        PositionOfSlot(left, top, 3, slots);
        EXPECT_EQ(left, c.left) << c.slot;
        EXPECT_EQ(top, c.top) << c.slot;
    }
}

TEST(HomePosition, IsTheGridPointOfTheTilesOwnSlot) {
    for (int k = 1; k <= TileCount; ++k) {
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
    // None of these counters names a tile; 16 is also what a finished deal leaves behind.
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
