/*
 * Checks the dealing of a new game with a clock the tests control. Random32 gets TestClock, so a
 * set clockValue fixes the deal; NewGame then deals slots into TileSlots and moves the fake
 * pictures there, while DealTiles alone stops at the slots. Where a test reads the board back from
 * the picture positions, it also covers the way from slot to screen.
 */
#include "engine/board.h"
#include "engine/deal.h"
#include "fake_window.h"
#include "row_name.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace fifteen {
namespace {

// Shared by the tests here and not reset between them, so a test that depends on the time or the
// count sets them itself first.
std::uint32_t clockValue = 0;
int clockReads = 0;
std::uint32_t TestClock() {
    ++clockReads;
    return clockValue;
}

struct Dealt {
    test::FakeWindow window;
    GameState game;
    Dealt() {
        game.Form1 = &window;
        game.Random = Random32(&TestClock);
    }
    // The tile on each slot 1 to 16, read back from the pictures alone.
    std::array<int, 17> TileAt() {
        // Index 0 stays unused and a 0 marks a slot without a tile. Two tiles on one slot leave a
        // 0 elsewhere, which is how a caller can notice it.
        std::array<int, 17> tileAt{};
        for (int k = 1; k <= TileCount; ++k) {
            const int slot = SlotOfPosition(window.Tile(k).Left(), window.Tile(k).Top());
            if (slot != 0) tileAt[static_cast<std::size_t>(slot)] = k;
        }
        return tileAt;
    }
};

// Pairs of tiles out of numeric order over slots 1 to 15, read row by row.
int Inversions(const std::array<int, 17>& tileAt) {
    // With the gap in slot 16 an arrangement can be solved exactly when this count is even: a
    // sideways move keeps the reading order, an up or down move carries a tile past three others,
    // and the gap needs an even number of those to return to its row.
    int inversions = 0;
    for (std::size_t a = 1; a <= 15; ++a) {
        for (std::size_t b = a + 1; b <= 15; ++b)
            inversions += tileAt[a] > tileAt[b] ? 1 : 0;
    }
    return inversions;
}

TEST(NewGame, PutsEveryTileOnItsOwnGridPointAndTheGapInSlot16) {
    Dealt d; // the tiles start at their design positions, off the grid
    d.game.ClickedSlot = 3;
    d.game.MoveDirection = 4;
    d.game.CodeBuffer = "gam";
    NewGame(d.game);

    EXPECT_EQ(d.game.EmptySlot, 16);
    EXPECT_EQ(d.game.TileCounter, 16);
    const auto tileAt = d.TileAt();
    EXPECT_EQ(tileAt[16], 0);
    std::set<int> tiles(tileAt.begin() + 1, tileAt.begin() + 16);
    EXPECT_EQ(tiles.size(), 15U);
    EXPECT_EQ(tiles.count(0), 0U);

    // Two updates per tile, Left then Top, in tile order; nothing else.
    ASSERT_EQ(d.window.log.size(), 30U);
    // Tile 5, for example, has entries 8 and 9.
    for (int k = 1; k <= TileCount; ++k) {
        const std::string name = "P" + std::to_string(k);
        EXPECT_EQ(d.window.log[2 * (k - 1)].rfind(name + " left ", 0), 0U) << k;
        EXPECT_EQ(d.window.log[2 * (k - 1) + 1].rfind(name + " top ", 0), 0U) << k;
    }
    EXPECT_EQ(d.game.ClickedSlot, 3);
    EXPECT_EQ(d.game.MoveDirection, 4);
    EXPECT_EQ(d.game.CodeBuffer, "gam");
}

TEST(DealTiles, ReadsTheClockAtEveryDealAndTheSameClockDealsTheSame) {
    Dealt first;
    Dealt second;
    clockValue = 31415926;
    clockReads = 0;
    NewGame(first.game);
    NewGame(second.game);
    EXPECT_EQ(clockReads, 2);
    EXPECT_EQ(first.TileAt(), second.TileAt());

    DealTiles(first.game);
    EXPECT_EQ(first.game.TileCounter, 16);
    EXPECT_EQ(first.window.log.size(), 30U); // a deal alone moves no picture

    int different = 0;
    // The first board still shows the deal of clock 31415926, because the DealTiles above left its
    // pictures alone.
    for (std::uint32_t t : {1U, 2U, 86399999U}) {
        clockValue = t;
        NewGame(second.game);
        different += second.TileAt() != first.TileAt() ? 1 : 0;
    }
    EXPECT_EQ(different, 3);
}

struct DrawCase {
    const char* what;
    std::uint32_t clock;
    TileTable slots;
};

void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.what;
}

class DealDraw : public testing::TestWithParam<DrawCase> {};

// Worked out by hand from the draw r = Draw(16 - i) + 1 over the pool;
// clock 3 comes out odd, so its tiles 14 and 15 trade slots.
TEST_P(DealDraw, DrawsFromTheShrinkingPoolAndExchangesTiles14And15WhenOdd) {
    Dealt d;
    clockValue = GetParam().clock;
    DealTiles(d.game);
    EXPECT_EQ(d.game.TileSlots, GetParam().slots);
}

// Entry k is the slot of tile k and entry 0 is unused. For clock 3, tiles 14 and 15 were drawn on
// slots 3 and 13, which makes 51 inversions; the exchange to 13 and 3 makes 52.
INSTANTIATE_TEST_SUITE_P(
    Clocks, DealDraw,
    testing::Values(DrawCase{"clock 0", 0, {0, 4, 15, 11, 9, 5, 7, 14, 6, 12, 10, 8, 3, 2, 13, 1}},
                    DrawCase{
                        "clock 3, odd", 3, {0, 4, 8, 12, 10, 5, 9, 6, 15, 1, 11, 7, 14, 2, 13, 3}},
                    DrawCase{"the last millisecond of the day",
                             86399999,
                             {0, 12, 7, 15, 8, 5, 13, 11, 9, 4, 3, 2, 6, 10, 14, 1}}),
    test::RowNameFromWhat());

TEST(DealTiles, DealsOnlySolvableArrangementsAndReachesEverySlot) {
    Dealt d;
    std::array<std::set<int>, 16> slotsOfTile{};
    for (std::uint32_t t = 0; t < 20000; ++t) {
        // Steps of 4321 run up to 86415679, across the whole day of 86400000 milliseconds and well
        // within 32 bits.
        clockValue = t * 4321;
        NewGame(d.game);
        const auto tileAt = d.TileAt();
        ASSERT_EQ(Inversions(tileAt) % 2, 0) << "clock " << clockValue;
        for (std::size_t slot = 1; slot <= 15; ++slot) {
            slotsOfTile[static_cast<std::size_t>(tileAt[slot])].insert(static_cast<int>(slot));
        }
    }
    for (int k = 1; k <= TileCount; ++k)
        EXPECT_EQ(slotsOfTile[static_cast<std::size_t>(k)].size(), 15U) << k;
}

} // namespace
} // namespace fifteen
