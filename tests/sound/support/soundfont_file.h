// Small SF2 soundfonts written by the tests themselves, and a look into the
// chunks of one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fifteen::test {

// A generator: its operator and its amount (a range's low byte first).
using Generator = std::pair<std::uint16_t, std::uint16_t>;
inline constexpr std::uint16_t PanGenerator = 17;
inline constexpr std::uint16_t InstrumentGenerator = 41;
inline constexpr std::uint16_t KeyRangeGenerator = 43;
inline constexpr std::uint16_t VelRangeGenerator = 44;
inline constexpr std::uint16_t SampleIdGenerator = 53;
inline constexpr std::uint16_t SampleModesGenerator = 54;

inline std::uint16_t Range(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(low | high << 8);
}

struct SoundfontZone {
    std::vector<Generator> generators;
    // Source, destination, amount, amount source, transform.
    std::vector<std::array<std::uint16_t, 5>> modulators;
};

struct SoundfontPreset {
    std::string name;
    std::uint16_t bank;
    std::uint16_t program;
    std::vector<SoundfontZone> zones;
};

struct SoundfontInstrument {
    std::string name;
    std::vector<SoundfontZone> zones;
};

struct SoundfontSample {
    std::string name;
    std::vector<std::int16_t> frames;
    // Within the sample's own frames.
    std::uint32_t loopStart;
    std::uint32_t loopEnd;
    std::uint8_t rootKey = 60;
    std::uint16_t type = 1;
    std::uint16_t link = 0;
};

struct Soundfont {
    std::vector<SoundfontPreset> presets;
    std::vector<SoundfontInstrument> instruments;
    std::vector<SoundfontSample> samples;
    // Low bytes of every frame, in an sm24 chunk (version 2.04).
    bool lowBytes = false;
};

// A small font: a piano split by key and, above middle C, by velocity, with
// a global zone and a modulator; strings in bank 0 with a global zone, a
// stereo pair of which a zone plays the left half only; a drum kit of two
// keys; a bell. Eight samples of 400 frames, each a sine.
Soundfont ExampleSoundfont();

// The SF2 file: each sample followed by 46 zero frames, every list ended
// by its terminal record.
std::vector<std::uint8_t> SoundfontFile(const Soundfont& font);

// A sine of `frames` frames, one cycle every `period` frames.
std::vector<std::int16_t> SineFrames(std::size_t frames, double period);

// Where the body of the sub-chunk `tag` (of any of the three lists) begins,
// and its size; {0, 0} when there is none.
std::pair<std::size_t, std::size_t> FindChunk(const std::vector<std::uint8_t>& font,
                                              const char* tag);

// The names in a list of records (phdr, inst or shdr), its terminal record
// left out.
std::vector<std::string> RecordNames(const std::vector<std::uint8_t>& font, const char* tag);

} // namespace fifteen::test
