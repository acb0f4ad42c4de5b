#include "runtime/random32.h"

#include <array>
#include <ctime>
#include <gtest/gtest.h>

namespace fifteen {
namespace {

TEST(Random32, EachDrawIsOneLinearCongruentialStepScaledToTheRange) {
    // Worked out by hand from state * 1664525 + 1013904223 and
    // (state * n) >> 32, starting from state 0.
    const struct {
        std::uint32_t n;
        std::uint32_t state;
        std::uint32_t draw;
    } steps[] = {
        {16, 1013904223U, 3},
        {15, 1196435762U, 4},
        {100, 3519870697U, 81},
        {1, 2868466484U, 0},
        {4294967295U, 1649599747U, 1649599746U},
    };
    Random32 random;
    random.Seed(0);
    for (const auto& step : steps) {
        EXPECT_EQ(random.Draw(step.n), step.draw);
        EXPECT_EQ(random.State(), step.state);
    }
}

TEST(Random32, DrawsEveryValueOfTheRangeAboutEquallyOften) {
    Random32 random;
    random.Seed(12345);
    constexpr int Draws = 150000;
    std::array<int, 15> counts{};
    for (int i = 0; i < Draws; ++i) {
        const std::uint32_t value = random.Draw(15);
        ASSERT_LT(value, 15U);
        ++counts[value];
    }
    for (int count : counts)
        EXPECT_NEAR(count, Draws / 15, Draws / 15 / 20);
}

std::uint32_t FixedClock() {
    return 4242;
}

TEST(Random32, RandomizeTakesTheStateFromTheClock) {
    Random32 random(&FixedClock);
    random.Seed(7);
    random.Randomize();
    EXPECT_EQ(random.State(), 4242U);
}

// Seconds since the epoch on the same clock as the game's: time() reads a
// coarser clock that may still show the last second when the fine one has
// moved on.
std::time_t RealtimeSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(UtcMillisecondsOfDay, CountsFromMidnightUtc) {
    const std::time_t before = RealtimeSeconds();
    const std::uint32_t millis = UtcMillisecondsOfDay();
    const std::time_t after = RealtimeSeconds();
    EXPECT_LT(millis, 86400000U);
    const auto second = static_cast<long>(millis / 1000);
    const bool inWindow = second >= before % 86400 && second <= after % 86400;
    const bool acrossMidnight = after % 86400 < before % 86400;
    EXPECT_TRUE(inWindow || acrossMidnight) << second;
}

} // namespace
} // namespace fifteen
