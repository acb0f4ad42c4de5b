/*
 * Builds sound files in memory as byte vectors, with no file access. The wave and MIDI builders
 * share the small append helpers, which differ only in byte order: RIFF fields go out
 * little-endian, MIDI fields big-endian. A MIDI track gathers its events first, since its length
 * must stand before its bytes, and the file builder then wraps each track in its chunk. Tempo and
 * end marks pass through the same event method as notes, so one running tick gives every delta
 * time.
 */
#include "fixtures.h"

#include "sound/module/audio_output.h"
#include "tools/sounds/variable_length.h"

#include <cmath>
#include <numbers>

namespace fifteen::test {

namespace {

// The value 6 becomes 00 00 00 06 big-endian and 06 00 00 00 little-endian.
void Append32(std::vector<std::uint8_t>& out, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void Append16(std::vector<std::uint8_t>& out, std::uint16_t value, bool bigEndian) {
    out.push_back(static_cast<std::uint8_t>(bigEndian ? value >> 8 : value));
    out.push_back(static_cast<std::uint8_t>(bigEndian ? value : value >> 8));
}

// Copies exactly four characters without a terminator, so a shorter name needs padding, as "fmt "
// has.
void AppendTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<std::int16_t> Tone(double frequency, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * AudioOutput::Rate);
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / AudioOutput::Rate;
        const auto value = static_cast<std::int16_t>(
            std::lround(8000 * std::sin(2 * std::numbers::pi * frequency * t)));
        // Pushed twice, once for each stereo channel.
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

std::vector<std::uint8_t> WaveFile(const std::vector<std::int16_t>& samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    AppendTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    Append32(out, 36 + dataBytes, false);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    Append32(out, 16, false);
    Append16(out, 1, false);
    Append16(out, AudioOutput::Channels, false);
    Append32(out, AudioOutput::Rate, false);
    Append32(out, AudioOutput::Rate * AudioOutput::BytesPerFrame, false);
    Append16(out, AudioOutput::BytesPerFrame, false);
    Append16(out, 16, false);
    AppendTag(out, "data");
    Append32(out, dataBytes, false);
    for (std::int16_t sample : samples)
        Append16(out, static_cast<std::uint16_t>(sample), false);
    return out;
}

void MidiTrack::Event(std::uint32_t tick, std::initializer_list<std::uint8_t> bytes) {
    Event(tick, std::vector<std::uint8_t>(bytes));
}

void MidiTrack::Event(std::uint32_t tick, const std::vector<std::uint8_t>& bytes) {
    // The delta is unsigned: a tick before the last one would wrap to a huge wait.
    sounds::PutVarLength(bytes_, tick - last_);
    last_ = tick;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void MidiTrack::Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
    // The tempo is three bytes, high first: 500000 is 07 A1 20. Anything above 24 bits is lost.
    Event(tick, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                 static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                 static_cast<std::uint8_t>(microsecondsPerQuarter)});
}

void MidiTrack::End(std::uint32_t tick) {
    Event(tick, {0xFF, 0x2F, 0x00});
}

std::vector<std::uint8_t> MidiFile(std::uint16_t division, const std::vector<MidiTrack>& tracks) {
    std::vector<std::uint8_t> out;
    AppendTag(out, "MThd");
    Append32(out, 6, true);
    Append16(out, 1, true);
    Append16(out, static_cast<std::uint16_t>(tracks.size()), true);
    Append16(out, division, true);
    for (const MidiTrack& track : tracks) {
        AppendTag(out, "MTrk");
        Append32(out, static_cast<std::uint32_t>(track.Bytes().size()), true);
        out.insert(out.end(), track.Bytes().begin(), track.Bytes().end());
    }
    return out;
}

std::vector<std::uint8_t> Sysex(std::initializer_list<std::uint8_t> data) {
    std::vector<std::uint8_t> event = {0xF0};
    // The length counts the closing 0xF7 too, hence the one added.
    sounds::PutVarLength(event, static_cast<std::uint32_t>(data.size() + 1));
    event.insert(event.end(), data.begin(), data.end());
    event.push_back(0xF7);
    return event;
}

std::vector<std::uint8_t> GsParameter(std::uint8_t high, std::uint8_t middle, std::uint8_t low,
                                      std::uint8_t value, std::uint8_t device) {
    // Makes the address, value and checksum add up to a multiple of 128. For 40 00 7F 00 the sum
    // is 0xBF, the remainder 0x3F, the checksum 0x41. The outer remainder turns 0x80 into 0 when
    // the sum is already a multiple.
    const auto checksum =
        static_cast<std::uint8_t>((0x80 - (high + middle + low + value) % 0x80) % 0x80);
    return Sysex({0x41, device, 0x42, 0x12, high, middle, low, value, checksum});
}

std::vector<std::uint8_t> SimplePiece(const std::vector<TestNote>& notes, double endSeconds) {
    const auto tick = [](double seconds) {
        return static_cast<std::uint32_t>(std::lround(seconds * 960));
    };
    MidiTrack tempo;
    tempo.Tempo(0, 500000);
    tempo.End(tick(endSeconds));
    MidiTrack piano;
    piano.Event(0, {0xC0, 0x00});
    // Each note's end is written before the next one's start, so notes must be in order and not
    // overlap, and `endSeconds` must not precede the last end.
    for (const TestNote& note : notes) {
        piano.Event(tick(note.start), {0x90, 60, 110});
        piano.Event(tick(note.start + note.length), {0x80, 60, 0});
    }
    piano.End(tick(endSeconds));
    return MidiFile(480, {tempo, piano});
}

} // namespace fifteen::test
