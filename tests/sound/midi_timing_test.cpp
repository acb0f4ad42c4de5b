#include "sound/program/midi_timing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

using test::MidiFile;
using test::MidiTrack;

// 480 ticks a beat; 120 bpm for two beats (960 ticks, 1000 ms), then a set
// tempo in another track makes it 60 bpm (1 tick = 125/60 ms).
std::vector<std::uint8_t> TwoTempos() {
    MidiTrack first;
    first.Tempo(0, 500000);
    first.End(960);
    MidiTrack second;
    second.Event(0, {0x90, 60, 100});
    second.Event(10, {60, 0});
    second.Tempo(960, 1000000);
    second.Event(2400, {0xF0, 0x01, 0xF7});
    second.End(4800);
    return MidiFile(480, {first, second});
}

TEST(MidiTiming, FollowsTheTempoMapOfAllTracks) {
    const auto timing = MidiTiming::Parse(TwoTempos());
    ASSERT_TRUE(timing);
    const struct {
        double ms;
        std::int64_t tick;
    } cases[] = {{0, 0}, {500, 480}, {1000, 960}, {2000, 1440}, {9000, 960 + 8 * 480}};
    for (const auto& c : cases) {
        EXPECT_EQ(timing->TickAt(c.ms), c.tick) << c.ms;
        EXPECT_DOUBLE_EQ(timing->MillisecondsAt(c.tick), c.ms) << c.tick;
    }
    EXPECT_EQ(timing->LengthTicks(), 4800);
    EXPECT_DOUBLE_EQ(timing->LengthMilliseconds(), 1000.0 + 3840 * 1000.0 / 480);
}

TEST(MidiTiming, TimeCodeDivisionIgnoresTempo) {
    // 25 frames a second, 40 ticks a frame: one tick a millisecond.
    MidiTrack track;
    track.Tempo(0, 1000000);
    track.End(12000);
    const auto timing = MidiTiming::Parse(MidiFile(0xE728, {track}));
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->TickAt(9000), 9000);
    EXPECT_DOUBLE_EQ(timing->LengthMilliseconds(), 12000.0);
}

TEST(MidiTiming, RefusesMalformedFiles) {
    const auto valid = TwoTempos();
    auto cutShort = valid;
    cutShort.resize(valid.size() - 5);
    MidiTrack noStatus;
    noStatus.Event(0, {60, 100});
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"not a header", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0}},
        {"header only", {valid.begin(), valid.begin() + 14}},
        {"cut short", cutShort},
        {"running status with no status", MidiFile(480, {noStatus})},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(MidiTiming::Parse(bytes)) << name;
}

} // namespace
} // namespace fifteen
