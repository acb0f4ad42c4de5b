/*
 * Builds small MIDI files in memory and checks how MidiTiming::Parse turns them into a clock
 * between ticks and milliseconds. One two-tempo piece serves the conversion tests in both
 * directions and the length test, and is also cut down to make two of the malformed files. A
 * separate piece covers time code division, where ticks have a fixed length. Files that break the
 * format must give an empty result, so the other tests assert on the result before they use it.
 */
#include "row_name.h"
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
    // Running status: no status byte, so the 0x90 before it still holds, and velocity 0 makes this
    // the end of note 60.
    second.Event(10, {60, 0});
    // The first track has already ended at this tick, so a parser that took tempos from that track
    // alone would miss the change.
    second.Tempo(960, 1000000);
    // A system exclusive event carries its own length, here 1, which the parser must use to step
    // over it and reach the track's end.
    second.Event(2400, {0xF0, 0x01, 0xF7});
    second.End(4800);
    return MidiFile(480, {first, second});
}

// Each row is checked both ways, so ms and tick must match exactly: 2000 ms is 1000 ms past the
// change, one beat of 480 ticks, hence 960 + 480 = 1440.
struct TempoCase {
    const char* what;
    double ms;
    std::int64_t tick;
};

void PrintTo(const TempoCase& c, std::ostream* out) {
    *out << c.what;
}

class TempoMap : public testing::TestWithParam<TempoCase> {};

TEST_P(TempoMap, IsFollowedAcrossAllTracks) {
    const auto timing = MidiTiming::Parse(TwoTempos());
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->TickAt(GetParam().ms), GetParam().tick);
    EXPECT_DOUBLE_EQ(timing->MillisecondsAt(GetParam().tick), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(Points, TempoMap,
                         testing::Values(TempoCase{"the start", 0, 0},
                                         TempoCase{"within the first tempo", 500, 480},
                                         TempoCase{"where the tempo changes", 1000, 960},
                                         TempoCase{"within the second tempo", 2000, 1440},
                                         TempoCase{"nine seconds in", 9000, 960 + 8 * 480}),
                         test::RowNameFromWhat());

TEST(MidiTiming, IsAsLongAsItsLongestTrackAtItsTempos) {
    const auto timing = MidiTiming::Parse(TwoTempos());
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->LengthTicks(), 4800);
    // The 3840 ticks after the change are 8 beats of 1000 ms, 9000 ms in all.
    EXPECT_DOUBLE_EQ(timing->LengthMilliseconds(), 1000.0 + 3840 * 1000.0 / 480);
}

TEST(MidiTiming, TimeCodeDivisionIgnoresTempo) {
    // 25 frames a second, 40 ticks a frame: one tick a millisecond.
    MidiTrack track;
    track.Tempo(0, 1000000);
    track.End(12000);
    // The high byte 0xE7 is -25 as a signed byte, the frame rate negated, and 0x28 is 40 ticks a
    // frame.
    const auto timing = MidiTiming::Parse(MidiFile(0xE728, {track}));
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->TickAt(9000), 9000);
    EXPECT_DOUBLE_EQ(timing->LengthMilliseconds(), 12000.0);
}

struct MalformedCase {
    const char* what;
    std::vector<std::uint8_t> (*bytes)();
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.what;
}

class MalformedMidi : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedMidi, IsRefused) {
    EXPECT_FALSE(MidiTiming::Parse(GetParam().bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedMidi,
    testing::Values(MalformedCase{"empty", [] { return std::vector<std::uint8_t>{}; }},
                    MalformedCase{"not a header",
                                  [] {
                                      return std::vector<std::uint8_t>{
                                          'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0xE0};
                                  }},
                    MalformedCase{"header only",
                                  [] {
                                      // The header chunk is 14 bytes: tag, length and six bytes of
                                      // data. It announces two tracks, and none follows.
                                      const auto valid = TwoTempos();
                                      return std::vector<std::uint8_t>(valid.begin(),
                                                                       valid.begin() + 14);
                                  }},
                    MalformedCase{"cut short",
                                  [] {
                                      auto cutShort = TwoTempos();
                                      // The last track's declared length now reaches past the end
                                      // of the bytes.
                                      cutShort.resize(cutShort.size() - 5);
                                      return cutShort;
                                  }},
                    MalformedCase{"running status with no status",
                                  [] {
                                      MidiTrack noStatus;
                                      // 60 is below 0x80, so it is a data byte, and no earlier
                                      // event in the track gives it a status.
                                      noStatus.Event(0, {60, 100});
                                      return MidiFile(480, {noStatus});
                                  }}),
    test::RowNameFromWhat());

} // namespace
} // namespace fifteen
