// Small sound files written by the tests themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fifteen::test {

// A sine tone as stereo 16-bit samples at the output's rate.
std::vector<std::int16_t> Tone(double frequency, double seconds);
// A wave file holding `samples` (stereo, 16-bit, at the output's rate).
std::vector<std::uint8_t> WaveFile(const std::vector<std::int16_t>& samples);

// One track of a MIDI file; events must come in time order.
class MidiTrack {
  public:
    void Event(std::uint32_t tick, std::initializer_list<std::uint8_t> bytes);
    void Event(std::uint32_t tick, const std::vector<std::uint8_t>& bytes);
    void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    void End(std::uint32_t tick);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t last_ = 0;
};

std::vector<std::uint8_t> MidiFile(std::uint16_t division, const std::vector<MidiTrack>& tracks);

// A system exclusive event (0xF0, its length, `data`, 0xF7), and one that
// sets a GS parameter, its checksum added, on device 0x10 as files send it or
// on all devices (0x7F), which every FluidSynth answers: 2.3's own device is
// 0, later ones' 0x10.
std::vector<std::uint8_t> Sysex(std::initializer_list<std::uint8_t> data);
std::vector<std::uint8_t> GsParameter(std::uint8_t high, std::uint8_t middle, std::uint8_t low,
                                      std::uint8_t value, std::uint8_t device = 0x10);

// A piece at 120 beats a minute, 480 ticks a beat: 960 ticks a second. Each
// note is (start, length) in seconds, middle C on a piano, loud; the piece
// ends at `endSeconds`.
struct TestNote {
    double start;
    double length;
};
std::vector<std::uint8_t> SimplePiece(const std::vector<TestNote>& notes, double endSeconds);

} // namespace fifteen::test
