/*
 * Turns a MIDI file's tempo events into a list of segments, each with a constant tick length, and
 * converts between ticks and milliseconds through it. Parse gathers the events through
 * ReadMidiFile, then builds the segments in tick order, carrying the elapsed time forward. The
 * first segment starts at tick 0 and 0 ms, so the two lookups always have one to use.
 */
#include "midi_timing.h"

#include "midi_reader.h"

#include <algorithm>
#include <cmath>

namespace fifteen {

namespace {

// A quarter note lasts 500000 microseconds until the first set-tempo event.
constexpr std::uint32_t DefaultMicrosecondsPerQuarter = 500000;

struct TempoChange {
    std::int64_t tick;
    std::uint32_t microsecondsPerQuarter;
};

} // namespace

std::optional<MidiTiming> MidiTiming::Parse(std::span<const std::uint8_t> bytes) {
    std::vector<TempoChange> tempos;
    bool noTempo = false;
    const auto shape = ReadMidiFile(bytes, [&tempos, &noTempo](const MidiEvent& event) {
        if (event.status != 0xFFu || event.metaType != 0x51u || event.data.size() != 3) return;
        // The three bytes come highest first: 07 A1 20 gives 500000.
        const std::uint32_t microseconds = static_cast<std::uint32_t>(event.data[0]) << 16 |
                                           static_cast<std::uint32_t>(event.data[1]) << 8 |
                                           event.data[2];
        // A quarter note of no time is no tempo: every note of the piece
        // would fall on its first instant.
        if (microseconds == 0) noTempo = true;
        tempos.push_back({event.tick, microseconds});
    });
    // A zero tempo would make msPerTick 0, by which TickAt divides.
    if (!shape || noTempo) return std::nullopt;
    const std::uint32_t division = shape->division;

    MidiTiming timing;
    timing.lengthTicks_ = shape->lengthTicks;
    if ((division & 0x8000u) != 0) {
        // Time code division: frames per second (29 stands for 29.97) times
        // ticks per frame; set-tempo events do not apply.
        const int frames = -static_cast<std::int8_t>(division >> 8);
        // The high byte is the negated frame rate: division 0xE728 gives 25 frames of 40 ticks, so
        // 1 ms a tick.
        const double fps = frames == 29 ? 29.97 : frames;
        const double ticksPerSecond = fps * static_cast<double>(division & 0xFFu);
        if (ticksPerSecond <= 0) return std::nullopt;
        timing.segments_.push_back({0, 0.0, 1000.0 / ticksPerSecond});
        return timing;
    }

    // Tracks are read one after another, so ticks can step back between them. Stability keeps
    // reading order at equal ticks, where the last change wins below.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    const auto msPerTick = [division](std::uint32_t usPerQuarter) {
        return usPerQuarter / 1000.0 / division;
    };
    timing.segments_.push_back({0, 0.0, msPerTick(DefaultMicrosecondsPerQuarter)});
    for (const TempoChange& change : tempos) {
        Segment& last = timing.segments_.back();
        if (change.tick == last.tick) {
            last.msPerTick = msPerTick(change.microsecondsPerQuarter);
            continue;
        }
        // At division 480 and the default tempo, a change at tick 960 starts at 1000 ms.
        const double ms = last.ms + static_cast<double>(change.tick - last.tick) * last.msPerTick;
        timing.segments_.push_back({change.tick, ms, msPerTick(change.microsecondsPerQuarter)});
    }
    return timing;
}

std::int64_t MidiTiming::TickAt(double milliseconds) const {
    const auto after =
        std::upper_bound(segments_.begin(), segments_.end(), milliseconds,
                         [](double ms, const Segment& segment) { return ms < segment.ms; });
    // The last segment starting at or before the position; a negative position extends the first
    // one backwards.
    const Segment& segment = after == segments_.begin() ? segments_.front() : *(after - 1);
    return segment.tick + std::llround((milliseconds - segment.ms) / segment.msPerTick);
}

double MidiTiming::MillisecondsAt(std::int64_t tick) const {
    const auto after =
        std::upper_bound(segments_.begin(), segments_.end(), tick,
                         [](std::int64_t t, const Segment& segment) { return t < segment.tick; });
    const Segment& segment = after == segments_.begin() ? segments_.front() : *(after - 1);
    return segment.ms + static_cast<double>(tick - segment.tick) * segment.msPerTick;
}

} // namespace fifteen
