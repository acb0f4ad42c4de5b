/*
 * Builds an SF2 soundfont in memory from plain structures and finds chunks and record names in
 * such bytes again. SoundfontFile lays out the samples, has WriteLevel number the zones of the
 * presets and then of the instruments, and nests the results as lists inside one RIFF chunk.
 * Numbers are appended low byte first. Presets refer to instruments, and instruments to samples,
 * by position in their vectors, so reordering a vector changes what the references mean.
 */
#include "soundfont_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace fifteen::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the low 16 bits and drops the rest without notice; 0x1234 becomes 34 12.
void Put16(Bytes& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::size_t value) {
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

void PutTag(Bytes& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// The field is 20 bytes and takes at most 19 characters, so a zero always ends the name.
void PutName(Bytes& out, const std::string& name) {
    Bytes field(20, 0);
    std::memcpy(field.data(), name.data(), std::min<std::size_t>(name.size(), 19));
    out.insert(out.end(), field.begin(), field.end());
}

// The size leaves out the eight bytes of tag and size. No pad byte is added, so a body must have
// an even length to keep the next chunk on an even offset, as RIFF wants.
void PutChunk(Bytes& out, const char* tag, const Bytes& body) {
    PutTag(out, tag);
    Put32(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

Bytes List(const char* kind, const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes body;
    PutTag(body, kind);
    for (const auto& [tag, chunk] : chunks)
        PutChunk(body, tag, chunk);
    return body;
}

// Reads four bytes without a bounds check; the caller makes sure they are there.
std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      bytes[at + 3] << 24);
}

// The headers, bags, modulators and generators of one level, each list
// ended by its terminal record.
struct Level {
    Bytes headers;
    Bytes bags;
    Bytes mods;
    Bytes gens;
};

// Numbers the records with running counts: a header stores the index of its first bag, a bag those
// of its first generator and modulator. Where a range ends is told only by the next record, hence
// the terminal ones. In the example font the instruments have 4, 1, 2 and 1 zones, so their
// headers store 0, 4, 5 and 7, and the terminal header 8.
template <typename Header, typename PutHeader>
Level WriteLevel(const std::vector<Header>& headers, PutHeader putHeader, std::size_t terminalSize,
                 const char* terminalName, std::size_t bagAt) {
    Level level;
    std::size_t bags = 0;
    std::size_t mods = 0;
    std::size_t gens = 0;
    for (const Header& header : headers) {
        // Has to come before the zones are counted, while bags is still the index of this header's
        // first one.
        putHeader(level.headers, header, bags);
        for (const SoundfontZone& zone : header.zones) {
            // Both indexes are written before the zone's own entries are added, so an empty zone
            // shares its start with the next.
            Put16(level.bags, gens);
            Put16(level.bags, mods);
            ++bags;
            for (const auto& [oper, amount] : zone.generators) {
                Put16(level.gens, oper);
                Put16(level.gens, amount);
                ++gens;
            }
            for (const auto& modulator : zone.modulators) {
                for (const std::uint16_t field : modulator)
                    Put16(level.mods, field);
                ++mods;
            }
        }
    }
    // The terminal header is zero but for its name and the final bag count, which goes at bagAt,
    // the offset of that field in the record.
    Bytes terminal(terminalSize, 0);
    std::memcpy(terminal.data(), terminalName, std::strlen(terminalName));
    terminal[bagAt] = static_cast<std::uint8_t>(bags);
    terminal[bagAt + 1] = static_cast<std::uint8_t>(bags >> 8);
    level.headers.insert(level.headers.end(), terminal.begin(), terminal.end());
    Put16(level.bags, gens);
    Put16(level.bags, mods);
    // One zeroed record each: five 16-bit fields for a modulator, two for a generator.
    level.mods.resize(level.mods.size() + 10, 0);
    level.gens.resize(level.gens.size() + 4, 0);
    return level;
}

// The sample holds 400 frames, looped from 100 to 300, with root key 60. Type 1 is mono, 2 right
// and 4 left; link is the position of the other half of a pair.
SoundfontSample ExampleSample(const char* name, double period, std::uint16_t type = 1,
                              std::uint16_t link = 0) {
    return {name, SineFrames(400, period), 100, 300, 60, type, link};
}

SoundfontZone Zone(std::vector<Generator> generators) {
    return {std::move(generators), {}};
}

} // namespace

Soundfont ExampleSoundfont() {
    Soundfont font;
    // The order matters: zones name samples by position, and the strings at 3 and 4 link to each
    // other.
    font.samples = {ExampleSample("PianoLow", 40),
                    ExampleSample("PianoHigh", 20),
                    ExampleSample("PianoSoft", 25),
                    ExampleSample("StringsLeft", 30, 4, 4),
                    ExampleSample("StringsRight", 31, 2, 3),
                    ExampleSample("Kick", 90),
                    ExampleSample("Snare", 12),
                    ExampleSample("Bell", 15)};
    // The format wants the key range first, velocity next and the sample last. This zone takes
    // sample 1 at velocities from 64 up; softer notes on the same keys take sample 2.
    SoundfontZone loud = Zone({{KeyRangeGenerator, Range(60, 127)},
                               {VelRangeGenerator, Range(64, 127)},
                               {SampleIdGenerator, 1}});
    // Velocity to filter cutoff, which the cut font must carry along.
    loud.modulators.push_back({0x0002, 8, static_cast<std::uint16_t>(-2400), 0, 0});
    font.instruments = {
        {"Piano",
         {Zone({{PanGenerator, 100}}),
          Zone({{KeyRangeGenerator, Range(0, 59)}, {SampleIdGenerator, 0}}),
          Zone({{KeyRangeGenerator, Range(60, 127)},
                {VelRangeGenerator, Range(0, 63)},
                {SampleIdGenerator, 2}}),
          loud}},
        {"Strings", {Zone({{SampleIdGenerator, 3}})}},
        {"Drums",
         {Zone({{KeyRangeGenerator, Range(36, 36)}, {SampleIdGenerator, 5}}),
          Zone({{KeyRangeGenerator, Range(38, 38)}, {SampleIdGenerator, 6}})}},
        {"Bell", {Zone({{SampleIdGenerator, 7}})}},
    };
    // After the name come bank and program, so the strings are program 48 of bank 0 and the drums
    // sit in bank 128.
    font.presets = {
        {"Piano", 0, 0, {Zone({{InstrumentGenerator, 0}})}},
        {"Strings", 0, 48, {Zone({{PanGenerator, 50}}), Zone({{InstrumentGenerator, 1}})}},
        {"Bell", 0, 14, {Zone({{InstrumentGenerator, 3}})}},
        {"Drums", 128, 0, {Zone({{InstrumentGenerator, 2}})}},
    };
    return font;
}

std::vector<std::uint8_t> SoundfontFile(const Soundfont& font) {
    Bytes version;
    Put16(version, 2);
    // Sample low bytes came with version 2.04, so the minor number rises only when sm24 is
    // written.
    Put16(version, font.lowBytes ? 4 : 1);
    const Bytes engine = {'E', 'M', 'U', '8', '0', '0', '0', 0};
    const Bytes name = {'F', 'i', 'x', 't', 'u', 'r', 'e', 0};

    Bytes smpl;
    Bytes sm24;
    Bytes shdr;
    for (const SoundfontSample& sample : font.samples) {
        // Positions count frames, not bytes. With 400 frames and 46 zeros a sample, the second
        // starts at 446, ends at 846 and loops from 546 to 746.
        const std::size_t start = smpl.size() / 2;
        for (std::size_t i = 0; i < sample.frames.size(); ++i) {
            Put16(smpl, static_cast<std::uint16_t>(sample.frames[i]));
            // A pattern that changes from frame to frame and wraps at 256: frame 7 gives 259,
            // stored as 3.
            sm24.push_back(static_cast<std::uint8_t>(i * 37));
        }
        smpl.resize(smpl.size() + 2 * 46, 0);
        // One byte a frame here against two in smpl, so both chunks stay in step.
        sm24.resize(sm24.size() + 46, 0);
        PutName(shdr, sample.name);
        Put32(shdr, start);
        Put32(shdr, start + sample.frames.size());
        Put32(shdr, start + sample.loopStart);
        Put32(shdr, start + sample.loopEnd);
        Put32(shdr, 22050);
        shdr.push_back(sample.rootKey);
        shdr.push_back(0);
        Put16(shdr, sample.link);
        Put16(shdr, sample.type);
    }
    PutName(shdr, "EOS");
    // The 20-byte name and 26 zeros make up one 46-byte record.
    shdr.resize(shdr.size() + 26, 0);
    // Adds a zero when the length is odd, as with one sample of 401 frames, which makes 447 bytes.
    sm24.resize(sm24.size() + sm24.size() % 2, 0);

    const Level presets = WriteLevel(
        font.presets,
        [](Bytes& out, const SoundfontPreset& preset, std::size_t bag) {
            PutName(out, preset.name);
            // The record holds program before bank, the reverse of the struct.
            Put16(out, preset.program);
            Put16(out, preset.bank);
            Put16(out, bag);
            // Three unused 32-bit fields fill the record up to 38 bytes.
            out.resize(out.size() + 12, 0);
        },
        38, "EOP", 24);
    const Level instruments = WriteLevel(
        font.instruments,
        [](Bytes& out, const SoundfontInstrument& instrument, std::size_t bag) {
            PutName(out, instrument.name);
            Put16(out, bag);
        },
        22, "EOI", 20);

    std::vector<std::pair<const char*, Bytes>> samples = {{"smpl", smpl}};
    if (font.lowBytes) samples.emplace_back("sm24", sm24);
    Bytes body;
    PutTag(body, "sfbk");
    PutChunk(body, "LIST", List("INFO", {{"ifil", version}, {"isng", engine}, {"INAM", name}}));
    PutChunk(body, "LIST", List("sdta", samples));
    // The format fixes the order of these nine chunks.
    PutChunk(body, "LIST",
             List("pdta", {{"phdr", presets.headers},
                           {"pbag", presets.bags},
                           {"pmod", presets.mods},
                           {"pgen", presets.gens},
                           {"inst", instruments.headers},
                           {"ibag", instruments.bags},
                           {"imod", instruments.mods},
                           {"igen", instruments.gens},
                           {"shdr", shdr}}));
    Bytes file;
    PutChunk(file, "RIFF", body);
    return file;
}

// The wave starts at zero and peaks at 12000, well inside 16 bits; with a period of 40, frame 10
// holds the peak.
std::vector<std::int16_t> SineFrames(std::size_t frames, double period) {
    std::vector<std::int16_t> sine;
    for (std::size_t i = 0; i < frames; ++i)
        sine.push_back(static_cast<std::int16_t>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / period))));
    return sine;
}

std::pair<std::size_t, std::size_t> FindChunk(const std::vector<std::uint8_t>& font,
                                              const char* tag) {
    // The first list follows the 12 bytes of RIFF tag, size and form type; each list has 12 bytes
    // of its own before its first sub-chunk.
    for (std::size_t list = 12; list + 12 <= font.size(); list += 8 + U32(font, list + 4)) {
        // Clipped to the data, so that a list claiming more than is there does not lead to headers
        // past the end.
        const std::size_t end = std::min(font.size(), list + 8 + U32(font, list + 4));
        for (std::size_t at = list + 12; at + 8 <= end; at += 8 + U32(font, at + 4)) {
            if (std::memcmp(font.data() + at, tag, 4) == 0) return {at + 8, U32(font, at + 4)};
        }
    }
    return {0, 0};
}

std::vector<std::string> RecordNames(const std::vector<std::uint8_t>& font, const char* tag) {
    // Any tag other than phdr and inst is read with the sample header's 46 bytes.
    const std::size_t recordSize = std::strcmp(tag, "phdr") == 0   ? 38
                                   : std::strcmp(tag, "inst") == 0 ? 22
                                                                   : 46;
    const auto [at, size] = FindChunk(font, tag);
    std::vector<std::string> names;
    // Adding one on the left avoids an underflow when the chunk is missing and the size is 0. Nine
    // sample records, 414 bytes, give eight names.
    for (std::size_t record = 0; record + 1 < size / recordSize; ++record) {
        const char* name = reinterpret_cast<const char*>(font.data() + at + record * recordSize);
        names.emplace_back(name, strnlen(name, 20));
    }
    return names;
}

} // namespace fifteen::test
