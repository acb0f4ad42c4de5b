// Our one reader of standard MIDI files: it walks the header and every
// track, bounds-checked, and hands each event to its caller. The tempo map
// (midi_timing) and the notes a piece plays (played_notes) are both read
// through it, so that both take the same files as well-formed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace fifteen {

struct MidiEvent {
    int track = 0;
    std::int64_t tick = 0;
    // The status byte, running status resolved: 0x80 to 0xEF for a channel
    // event, 0xFF for a meta event, 0xF0 or 0xF7 for a system exclusive one.
    std::uint8_t status = 0;
    // A meta event's type; 0 for the others.
    std::uint8_t metaType = 0;
    // A channel event's data bytes (one or two), or a meta or system
    // exclusive event's data.
    std::span<const std::uint8_t> data;
};

struct MidiFileShape {
    // The header's division: ticks a quarter note, or a time code when its
    // top bit is set.
    std::uint32_t division = 0;
    // The latest end of track of all tracks.
    std::int64_t lengthTicks = 0;
};

// Walks every event of every track, track after track and each in its own
// order, ending at each track's end-of-track event (which is not handed
// on). nullopt when the bytes are not a well-formed standard MIDI file; the
// events handed on before the fault was found are then no file's events.
std::optional<MidiFileShape> ReadMidiFile(std::span<const std::uint8_t> bytes,
                                          const std::function<void(const MidiEvent&)>& visit);

} // namespace fifteen
