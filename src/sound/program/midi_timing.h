// The timing of a standard MIDI file, read by our own small reader: its
// division and its tempo map, enough to turn a position in milliseconds into
// the ticks the synthesizer's player seeks by, and the length of the piece.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fifteen {

class MidiTiming {
  public:
    // Reads the header and every track; nullopt when the bytes are not a
    // well-formed standard MIDI file, or a set-tempo event sets a tempo of
    // zero microseconds a quarter note.
    static std::optional<MidiTiming> Parse(std::span<const std::uint8_t> bytes);

    // The tick reached `milliseconds` into the piece, to the nearest tick.
    std::int64_t TickAt(double milliseconds) const;
    double MillisecondsAt(std::int64_t tick) const;
    // The end of the piece: the latest end of track of all tracks.
    std::int64_t LengthTicks() const { return lengthTicks_; }
    double LengthMilliseconds() const { return MillisecondsAt(lengthTicks_); }

  private:
    // From `tick` on, each tick lasts `msPerTick`; `ms` is the time at `tick`.
    struct Segment {
        std::int64_t tick;
        double ms;
        double msPerTick;
    };

    std::vector<Segment> segments_;
    std::int64_t lengthTicks_ = 0;
};

} // namespace fifteen
