/*
 * Collects MIDI events at absolute ticks and turns them into a format 1 file. The track methods
 * may be called in any time order, because sorting waits until Bytes, which also converts ticks to
 * the gaps between events that the format stores. WriteMidi asks each track for its bytes and ends
 * them all at the same tick.
 */
#include "midi_writer.h"

#include "variable_length.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace fifteen::sounds {

namespace {

std::uint8_t U8(int value) {
    return static_cast<std::uint8_t>(value);
}

void PutBig(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.put(static_cast<char>(value >> (8 * i)));
}

} // namespace

void MidiTrack::Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
}

void MidiTrack::Tempo(std::uint32_t tick, std::uint32_t us) {
    Add(tick, 1, {0xFF, 0x51, 0x03, U8(us >> 16 & 0xFF), U8(us >> 8 & 0xFF), U8(us & 0xFF)});
}

void MidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
    Add(tick, 1, {0xFF, 0x58, 0x04, U8(numerator), U8(denominatorPower), 24, 8});
}

void MidiTrack::Name(std::uint32_t tick, const char* name) {
    // The length is written as a single byte, so a name must be shorter than 128 bytes.
    std::vector<std::uint8_t> bytes = {0xFF, 0x03, U8(static_cast<int>(std::strlen(name)))};
    bytes.insert(bytes.end(), name, name + std::strlen(name));
    Add(tick, 1, std::move(bytes));
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
    Add(tick, 2, {U8(0xC0 | channel), U8(program)});
}

void MidiTrack::Controller(std::uint32_t tick, int channel, int controller, int value) {
    Add(tick, 2, {U8(0xB0 | channel), U8(controller), U8(value)});
}

void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
    // One call stores both ends of the note. The channel, 0 to 15, fills the low four bits of the
    // status byte.
    Add(tick, 3, {U8(0x90 | channel), U8(key), U8(velocity)});
    Add(tick + length, 0, {U8(0x80 | channel), U8(key), 0});
}

std::vector<std::uint8_t> MidiTrack::Bytes(std::uint32_t endTick) const {
    std::vector<Event> sorted = events_;
    // At equal ticks the order runs note-offs, then names, tempo and metre, then programs and
    // controllers, then note-ons. A key struck again just as it ends is thus released first, and
    // an instrument is set before it plays. The stable sort keeps the order of adding for the
    // rest.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> out;
    std::uint32_t last = 0;
    for (const Event& event : sorted) {
        if (event.tick > endTick) throw std::logic_error("an event lies past the end of the piece");
        PutVarLength(out, event.tick - last);
        last = event.tick;
        out.insert(out.end(), event.bytes.begin(), event.bytes.end());
    }
    PutVarLength(out, endTick - last);
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
}

void WriteMidi(const std::filesystem::path& path, int division,
               const std::vector<MidiTrack>& tracks, std::uint32_t endTick) {
    std::ofstream out(path, std::ios::binary);
    out.write("MThd", 4);
    PutBig(out, 6, 4);
    PutBig(out, 1, 2);
    PutBig(out, static_cast<std::uint32_t>(tracks.size()), 2);
    PutBig(out, static_cast<std::uint32_t>(division), 2);
    for (const MidiTrack& track : tracks) {
        // Built before the chunk header is written, since the header must hold the length.
        const auto bytes = track.Bytes(endTick);
        out.write("MTrk", 4);
        PutBig(out, static_cast<std::uint32_t>(bytes.size()), 4);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace fifteen::sounds
