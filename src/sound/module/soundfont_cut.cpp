#include "soundfont_cut.h"

#include "runtime/regular_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace fifteen {

namespace {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// The hydra's sub-chunks in their order, and the size of their records.
constexpr std::array<const char*, 9> HydraTags = {"phdr", "pbag", "pmod", "pgen", "inst",
                                                  "ibag", "imod", "igen", "shdr"};
constexpr std::array<std::size_t, 9> RecordSizes = {38, 4, 10, 4, 22, 4, 10, 4, 46};
constexpr std::size_t PresetRecord = 38;
constexpr std::size_t InstrumentRecord = 22;
constexpr std::size_t BagRecord = 4;
constexpr std::size_t ModRecord = 10;
constexpr std::size_t GenRecord = 4;
constexpr std::size_t SampleRecord = 46;
constexpr std::size_t NameBytes = 20;

constexpr std::uint16_t GenInstrument = 41;
constexpr std::uint16_t GenKeyRange = 43;
constexpr std::uint16_t GenVelRange = 44;
constexpr std::uint16_t GenSampleId = 53;

constexpr std::uint16_t MonoSample = 1;
constexpr std::uint16_t RightSample = 2;
constexpr std::uint16_t LeftSample = 4;
constexpr std::uint16_t LinkedSample = 8;

// The frames SF2 puts after every sample, which FluidSynth's dynamic
// loading takes with it.
constexpr std::uint64_t TrailingFrames = 46;

// No real soundfont's INFO or hydra comes near these; a larger one is
// refused rather than read.
constexpr std::uint64_t MaxInfoBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t MaxHydraBytes = std::uint64_t{64} << 20;

std::uint16_t U16(View bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32(View bytes, std::size_t at) {
    return static_cast<std::uint32_t>(U16(bytes, at)) |
           static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

void Put16(Bytes& out, std::uint64_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint64_t value) {
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

void PutTag(Bytes& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

void PutChunk(Bytes& out, const char* tag, const Bytes& body) {
    PutTag(out, tag);
    Put32(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

bool HasTag(View bytes, const char* tag) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), tag, 4) == 0;
}

// The soundfont file, read at given places only; one that does not open is
// empty.
class SourceFile {
  public:
    explicit SourceFile(const std::string& path) : file_(std::make_unique<RegularFile>()) {
        file_->Open(path.c_str());
    }

    std::uint64_t Size() const { return file_->Size(); }

    // Appends the `count` bytes at `offset`; false when they are not all
    // there.
    bool Read(std::uint64_t offset, std::uint64_t count, Bytes& out) const {
        if (!Holds(offset, count)) return false;
        const std::size_t at = out.size();
        out.resize(at + count);
        return file_->ReadExactly(offset, out.data() + at, count);
    }

    bool Holds(std::uint64_t offset, std::uint64_t count) const {
        return offset <= Size() && count <= Size() - offset;
    }

    // The open file, for the cut font to read its samples from.
    std::unique_ptr<RegularFile> Release() { return std::move(file_); }

  private:
    std::unique_ptr<RegularFile> file_;
};

// One level of the hydra: the presets with their zones (which name
// instruments), or the instruments with theirs (which name samples).
struct Level {
    View headers;
    std::size_t headerSize;
    std::size_t bagAt; // where a header holds its first zone
    View bags;
    View mods;
    View gens;
    std::uint16_t terminal; // the generator naming what a zone plays
    std::size_t targets;    // how many things it may name

    std::size_t Count() const { return headers.size() / headerSize - 1; }
    std::size_t FirstZone(std::size_t header) const {
        return U16(headers, header * headerSize + bagAt);
    }
    std::size_t FirstGen(std::size_t zone) const { return U16(bags, zone * BagRecord); }
    std::size_t FirstMod(std::size_t zone) const { return U16(bags, zone * BagRecord + 2); }
    std::uint16_t Oper(std::size_t gen) const { return U16(gens, gen * GenRecord); }
    std::uint16_t Amount(std::size_t gen) const { return U16(gens, gen * GenRecord + 2); }

    // The generator naming what the zone plays, as FluidSynth reads it: the
    // first one of its kind (it drops all after it). None in a global zone.
    std::optional<std::size_t> TerminalGen(std::size_t zone) const {
        for (std::size_t gen = FirstGen(zone); gen < FirstGen(zone + 1); ++gen)
            if (Oper(gen) == terminal) return gen;
        return std::nullopt;
    }
};

// The indices must run from 0 and never back, the terminal records must
// end their lists, and every zone must name something there is.
bool Consistent(const Level& level) {
    if (level.headers.size() % level.headerSize != 0 || level.headers.size() < level.headerSize ||
        level.bags.empty() || level.mods.empty() || level.gens.empty())
        return false;
    const std::size_t bags = level.bags.size() / BagRecord;
    if (level.FirstZone(0) != 0 || level.FirstZone(level.Count()) != bags - 1) return false;
    for (std::size_t h = 0; h < level.Count(); ++h)
        if (level.FirstZone(h) > level.FirstZone(h + 1)) return false;
    if (level.FirstGen(0) != 0 || level.FirstMod(0) != 0 ||
        level.FirstGen(bags - 1) != level.gens.size() / GenRecord - 1 ||
        level.FirstMod(bags - 1) != level.mods.size() / ModRecord - 1)
        return false;
    for (std::size_t z = 0; z + 1 < bags; ++z)
        if (level.FirstGen(z) > level.FirstGen(z + 1) || level.FirstMod(z) > level.FirstMod(z + 1))
            return false;
    for (std::size_t h = 0; h < level.Count(); ++h) {
        for (std::size_t z = level.FirstZone(h); z < level.FirstZone(h + 1); ++z) {
            const auto gen = level.TerminalGen(z);
            // FluidSynth moves or drops a global zone that is not the
            // first; such a font is not cut.
            if (!gen && z != level.FirstZone(h)) return false;
            if (gen && level.Amount(*gen) >= level.targets) return false;
        }
    }
    return true;
}

using KeyVelocity = std::pair<std::uint8_t, std::uint8_t>;

// The keys and velocities a zone plays, as far as FluidSynth surely reads
// them: a key range only as the zone's first generator, a velocity range
// only as the first or right after the key range. Any other range may be
// one it drops, and is taken as the whole.
bool ZoneHolds(const Level& level, std::size_t zone, const KeyVelocity& note) {
    std::size_t gen = level.FirstGen(zone);
    const std::size_t end = level.FirstGen(zone + 1);
    const auto within = [&](std::uint8_t value) {
        const std::uint16_t range = level.Amount(gen);
        return (range & 0xFFu) <= value && value <= range >> 8;
    };
    if (gen < end && level.Oper(gen) == GenKeyRange) {
        if (!within(note.first)) return false;
        ++gen;
    }
    return !(gen < end && level.Oper(gen) == GenVelRange && !within(note.second));
}

// What one level keeps: each kept header's index with its kept zones, and
// for each thing those zones name, the notes it is played with.
struct Kept {
    std::map<std::size_t, std::vector<std::size_t>> zones;
    std::map<std::size_t, std::set<KeyVelocity>> targets;
};

// The zones of `header` that play any of `notes`, and its global zone.
void KeepZones(const Level& level, std::size_t header, const std::set<KeyVelocity>& notes,
               Kept& kept) {
    auto& zones = kept.zones[header];
    for (std::size_t z = level.FirstZone(header); z < level.FirstZone(header + 1); ++z) {
        const auto gen = level.TerminalGen(z);
        if (!gen) {
            zones.push_back(z);
            continue;
        }
        std::set<KeyVelocity> played;
        for (const KeyVelocity& note : notes)
            if (ZoneHolds(level, z, note)) played.insert(note);
        if (played.empty()) continue;
        zones.push_back(z);
        kept.targets[level.Amount(*gen)].insert(played.begin(), played.end());
    }
}

// The level's kept headers, zones, generators and modulators as new hydra
// sub-chunks, with the zones' first generators and modulators counted
// afresh and what they name renumbered; each list ends on its terminal
// record. A zone's generators after the one naming what it plays are left
// out, as FluidSynth drops them.
struct LevelChunks {
    Bytes headers;
    Bytes bags;
    Bytes mods;
    Bytes gens;
};

bool WriteLevel(const Level& level, const Kept& kept,
                const std::map<std::size_t, std::size_t>& renumbered, const char* terminalName,
                LevelChunks& out) {
    std::size_t bags = 0;
    std::size_t mods = 0;
    std::size_t gens = 0;
    const auto putBag = [&] {
        Put16(out.bags, gens);
        Put16(out.bags, mods);
        ++bags;
    };
    for (const auto& [header, zones] : kept.zones) {
        const auto record = level.headers.subspan(header * level.headerSize, level.headerSize);
        out.headers.insert(out.headers.end(), record.begin(), record.end());
        const std::size_t at = out.headers.size() - level.headerSize + level.bagAt;
        out.headers[at] = static_cast<std::uint8_t>(bags);
        out.headers[at + 1] = static_cast<std::uint8_t>(bags >> 8);
        for (const std::size_t z : zones) {
            putBag();
            const auto modSpan =
                level.mods.subspan(level.FirstMod(z) * ModRecord,
                                   (level.FirstMod(z + 1) - level.FirstMod(z)) * ModRecord);
            out.mods.insert(out.mods.end(), modSpan.begin(), modSpan.end());
            mods += modSpan.size() / ModRecord;
            const auto terminal = level.TerminalGen(z);
            const std::size_t end = terminal ? *terminal + 1 : level.FirstGen(z + 1);
            for (std::size_t g = level.FirstGen(z); g < end; ++g) {
                Put16(out.gens, level.Oper(g));
                Put16(out.gens, g == terminal ? renumbered.at(level.Amount(g)) : level.Amount(g));
                ++gens;
            }
        }
    }
    Bytes terminal(level.headerSize, 0);
    std::memcpy(terminal.data(), terminalName, std::strlen(terminalName));
    terminal[level.bagAt] = static_cast<std::uint8_t>(bags);
    terminal[level.bagAt + 1] = static_cast<std::uint8_t>(bags >> 8);
    out.headers.insert(out.headers.end(), terminal.begin(), terminal.end());
    putBag();
    out.mods.resize(out.mods.size() + ModRecord, 0);
    out.gens.resize(out.gens.size() + GenRecord, 0);
    // Every index must fit the word it is written in.
    return bags <= 0xFFFFu && mods + 1 <= 0xFFFFu && gens + 1 <= 0xFFFFu;
}

// The sample data of the source: where its frames and their low bytes (the
// sm24 chunk, when FluidSynth would use it) lie in the file.
struct SampleData {
    std::uint64_t frames16At = 0;
    std::uint64_t frames = 0;
    std::optional<std::uint64_t> frames24At;
};

// What the top of the file holds: the INFO list's body and the version it
// names, where the samples lie, and the hydra.
struct Top {
    Bytes info;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    SampleData samples;
    Bytes hydra;
};

// A LIST chunk of `kind` at `offset`: the offset of its body and the body's
// size, when it lies whole inside the file.
std::optional<std::pair<std::uint64_t, std::uint64_t>>
ListAt(const SourceFile& file, std::uint64_t offset, const char* kind) {
    Bytes head;
    if (!file.Read(offset, 12, head) || !HasTag(head, "LIST") ||
        !HasTag(View(head).subspan(8), kind))
        return std::nullopt;
    const std::uint64_t size = U32(head, 4);
    if (size < 4 || size % 2 != 0 || size > file.Size() - offset - 8) return std::nullopt;
    return std::make_pair(offset + 12, size - 4);
}

bool ReadInfo(View info, Top& top) {
    bool version = false;
    for (std::size_t at = 0; at < info.size();) {
        if (info.size() - at < 8) return false;
        const std::uint32_t size = U32(info, at + 4);
        if (size % 2 != 0 || size > info.size() - at - 8) return false;
        if (HasTag(info.subspan(at), "ifil")) {
            if (size != 4) return false;
            top.major = U16(info, at + 8);
            top.minor = U16(info, at + 10);
            version = true;
        }
        at += 8 + size;
    }
    return version;
}

// FluidSynth reads the sm24 chunk only for version 2.04 and later, and only
// when it fits the sdta list and holds one byte for every frame.
void FindLowBytes(const SourceFile& file, std::uint64_t after, std::uint64_t left, const Top& top,
                  SampleData& samples) {
    if (top.major < 2 || top.minor < 4 || left <= 8) return;
    Bytes head;
    if (!file.Read(after, 8, head) || !HasTag(head, "sm24")) return;
    const std::uint64_t size = U32(head, 4);
    if (size > left - 8 || size != samples.frames + samples.frames % 2) return;
    samples.frames24At = after + 8;
}

// The top of the file as FluidSynth reads it: RIFF sfbk of the file's own
// size, then the INFO, sdta and pdta lists in that order, each chunk right
// after the one before.
std::optional<Top> ReadTop(const SourceFile& file) {
    Bytes riff;
    if (!file.Read(0, 12, riff) || !HasTag(riff, "RIFF") ||
        !HasTag(View(riff).subspan(8), "sfbk") || U32(riff, 4) != file.Size() - 8)
        return std::nullopt;
    Top top;
    const auto info = ListAt(file, 12, "INFO");
    if (!info || info->second > MaxInfoBytes || !file.Read(info->first, info->second, top.info) ||
        !ReadInfo(top.info, top) || top.major != 2)
        return std::nullopt;

    const auto sdta = ListAt(file, info->first + info->second, "sdta");
    if (!sdta || sdta->second < 8) return std::nullopt;
    Bytes smpl;
    if (!file.Read(sdta->first, 8, smpl) || !HasTag(smpl, "smpl")) return std::nullopt;
    const std::uint64_t smplSize = U32(smpl, 4);
    if (smplSize % 2 != 0 || smplSize > sdta->second - 8) return std::nullopt;
    top.samples.frames16At = sdta->first + 8;
    top.samples.frames = smplSize / 2;
    FindLowBytes(file, sdta->first + 8 + smplSize, sdta->second - 8 - smplSize, top, top.samples);

    const auto pdta = ListAt(file, sdta->first + sdta->second, "pdta");
    if (!pdta || pdta->second > MaxHydraBytes || !file.Read(pdta->first, pdta->second, top.hydra))
        return std::nullopt;
    return top;
}

// The hydra's nine sub-chunks, in order, each a whole number of records.
std::optional<std::array<View, 9>> SplitHydra(View hydra) {
    std::array<View, 9> chunks;
    std::size_t at = 0;
    for (std::size_t i = 0; i < HydraTags.size(); ++i) {
        if (hydra.size() - at < 8 || !HasTag(hydra.subspan(at), HydraTags[i])) return std::nullopt;
        const std::uint32_t size = U32(hydra, at + 4);
        if (size > hydra.size() - at - 8 || size % RecordSizes[i] != 0) return std::nullopt;
        chunks[i] = hydra.subspan(at + 8, size);
        at += 8 + size;
    }
    return chunks;
}

// A kept sample: its header in the source, where its frames begin in the
// cut font, and how many it has there.
struct KeptSample {
    View record;
    std::uint64_t at;
    std::uint64_t frames;

    // Where its frames begin in the source.
    std::uint64_t Start() const { return U32(record, 20); }
};

// Where the cut sample's frames end: after all it carries, or where the
// sample itself ends.
std::uint64_t CutEnd(const KeptSample& sample, CutSampleEnd end) {
    if (end == CutSampleEnd::AfterTheFollowingFrames) return sample.at + sample.frames;
    return sample.at + U32(sample.record, 24) - sample.Start();
}

// The frames FluidSynth's dynamic loading takes for the sample: from its
// start to its end and the 46 frames after, as far as the sample chunk
// reaches and then the one frame past it. nullopt for a sample that the
// cut font cannot give exactly what it had: one in ROM or of an unknown
// kind, one outside the sample data or too short to play, one whose loop
// lies outside what is taken (FluidSynth would move that loop, and not in
// the same way for the two loads).
std::optional<std::uint64_t> PointsTaken(View sample, const SampleData& data) {
    const std::uint16_t type = U16(sample, 44);
    if (type != MonoSample && type != RightSample && type != LeftSample && type != LinkedSample)
        return std::nullopt;
    const std::uint64_t start = U32(sample, 20);
    const std::uint64_t end = U32(sample, 24);
    const std::uint64_t loopStart = U32(sample, 28);
    const std::uint64_t loopEnd = U32(sample, 32);
    if (end > data.frames || start + 1 >= end) return std::nullopt;
    const std::uint64_t frames = std::min(end - 1 + TrailingFrames, data.frames) - start + 1;
    if (loopStart < start || loopEnd < start || loopStart - start > frames ||
        loopEnd - start > frames)
        return std::nullopt;
    return frames;
}

} // namespace

std::optional<CutFont> CutFont::Cut(const std::string& path, std::span<const PlayedNote> notes,
                                    CutSampleEnd end) {
    SourceFile file(path);
    auto top = ReadTop(file);
    if (!top) return std::nullopt;
    const auto chunks = SplitHydra(top->hydra);
    if (!chunks) return std::nullopt;
    const View shdr = (*chunks)[8];
    const std::size_t sampleCount = shdr.size() / SampleRecord;
    if (sampleCount == 0) return std::nullopt;
    const Level instruments{(*chunks)[4], InstrumentRecord, 20,          (*chunks)[5],
                            (*chunks)[6], (*chunks)[7],     GenSampleId, sampleCount - 1};
    if (!Consistent(instruments)) return std::nullopt;
    const Level presets{(*chunks)[0],  PresetRecord,       24,
                        (*chunks)[1],  (*chunks)[2],       (*chunks)[3],
                        GenInstrument, instruments.Count()};
    if (presets.Count() == 0 || !Consistent(presets)) return std::nullopt;

    // The preset each note sounds with, as FluidSynth finds it: the bank and
    // program asked for, then for a drum kit kit 0 of the drum bank, for a
    // melodic program that program in bank 0 and then bank 0's program 0.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::size_t>> byNumber;
    for (std::size_t p = 0; p < presets.Count(); ++p) {
        const auto record = presets.headers.subspan(p * PresetRecord, PresetRecord);
        byNumber[{U16(record, 22), U16(record, 20)}].push_back(p);
    }
    std::map<std::size_t, std::set<KeyVelocity>> presetNotes;
    for (const PlayedNote& note : notes) {
        const std::uint16_t bank = note.bank;
        const std::uint16_t program = note.program;
        const auto chain =
            bank == DrumBank
                ? std::vector<std::pair<std::uint16_t, std::uint16_t>>{{bank, program}, {bank, 0}}
                : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                      {bank, program}, {0, program}, {0, 0}};
        for (const auto& number : chain) {
            const auto found = byNumber.find(number);
            if (found == byNumber.end()) continue;
            // FluidSynth sorts the presets by number, and which of two with
            // the same number comes first then depends on all the others.
            if (found->second.size() > 1) return std::nullopt;
            presetNotes[found->second.front()].insert({note.key, note.velocity});
            break;
        }
    }

    // A piece that plays no note has nothing to cut the font down to.
    if (presetNotes.empty()) return std::nullopt;
    Kept keptPresets;
    for (const auto& [preset, played] : presetNotes)
        KeepZones(presets, preset, played, keptPresets);
    Kept keptInstruments;
    for (const auto& [instrument, played] : keptPresets.targets)
        KeepZones(instruments, instrument, played, keptInstruments);

    // The samples, with the other halves of the stereo pairs and the rest of
    // the linked chains they belong to.
    std::set<std::size_t> sampleSet;
    std::vector<std::size_t> toVisit;
    toVisit.reserve(keptInstruments.targets.size());
    for (const auto& entry : keptInstruments.targets)
        toVisit.push_back(entry.first);
    while (!toVisit.empty()) {
        const std::size_t s = toVisit.back();
        toVisit.pop_back();
        if (!sampleSet.insert(s).second) continue;
        const auto record = shdr.subspan(s * SampleRecord, SampleRecord);
        if (U16(record, 44) == MonoSample) continue;
        const std::size_t link = U16(record, 42);
        if (link >= sampleCount - 1) return std::nullopt;
        toVisit.push_back(link);
    }

    std::map<std::size_t, std::size_t> instrumentNumbers;
    for (const auto& entry : keptInstruments.zones)
        instrumentNumbers.emplace(entry.first, instrumentNumbers.size());
    std::map<std::size_t, std::size_t> sampleNumbers;
    std::vector<KeptSample> kept;
    std::uint64_t frames = 0;
    for (const std::size_t s : sampleSet) {
        const View record = shdr.subspan(s * SampleRecord, SampleRecord);
        const auto taken = PointsTaken(record, top->samples);
        if (!taken) return std::nullopt;
        sampleNumbers.emplace(s, kept.size());
        kept.push_back({record, frames, *taken});
        frames += *taken + TrailingFrames;
    }
    if (frames > 0x7FFFFFFFu) return std::nullopt;

    // The kept samples' headers, each sample moved to where it lies in the
    // cut font's sample data.
    const SampleData& data = top->samples;
    Bytes sampleHeaders;
    for (const KeptSample& sample : kept) {
        const View record = sample.record;
        sampleHeaders.insert(sampleHeaders.end(), record.begin(), record.begin() + NameBytes);
        Put32(sampleHeaders, sample.at);
        Put32(sampleHeaders, CutEnd(sample, end));
        Put32(sampleHeaders, sample.at + U32(record, 28) - sample.Start());
        Put32(sampleHeaders, sample.at + U32(record, 32) - sample.Start());
        sampleHeaders.insert(sampleHeaders.end(), record.begin() + 36, record.begin() + 42);
        const std::uint16_t type = U16(record, 44);
        Put16(sampleHeaders, type == MonoSample ? 0 : sampleNumbers.at(U16(record, 42)));
        Put16(sampleHeaders, type);
    }
    Bytes terminalSample(SampleRecord, 0);
    std::memcpy(terminalSample.data(), "EOS", 3);
    sampleHeaders.insert(sampleHeaders.end(), terminalSample.begin(), terminalSample.end());

    LevelChunks presetChunks;
    LevelChunks instrumentChunks;
    if (!WriteLevel(presets, keptPresets, instrumentNumbers, "EOP", presetChunks) ||
        !WriteLevel(instruments, keptInstruments, sampleNumbers, "EOI", instrumentChunks))
        return std::nullopt;

    Bytes hydra;
    PutTag(hydra, "pdta");
    for (const auto& [tag, body] :
         {std::pair<const char*, const Bytes*>{"phdr", &presetChunks.headers},
          {"pbag", &presetChunks.bags},
          {"pmod", &presetChunks.mods},
          {"pgen", &presetChunks.gens},
          {"inst", &instrumentChunks.headers},
          {"ibag", &instrumentChunks.bags},
          {"imod", &instrumentChunks.mods},
          {"igen", &instrumentChunks.gens},
          {"shdr", &sampleHeaders}})
        PutChunk(hydra, tag, *body);
    Bytes info;
    PutTag(info, "INFO");
    info.insert(info.end(), top->info.begin(), top->info.end());

    // Only the font's own bytes are written here; its sample frames are
    // read from the whole font as the cut font is read.
    const std::uint64_t smplBytes = 2 * frames;
    const std::uint64_t sm24Bytes = data.frames24At ? frames + frames % 2 : 0;
    const std::uint64_t sdtaBytes = 4 + 8 + smplBytes + (data.frames24At ? 8 + sm24Bytes : 0);
    // Every frame to be read must lie in the file as it was opened.
    for (const KeptSample& sample : kept)
        if (!file.Holds(data.frames16At + 2 * sample.Start(), 2 * sample.frames) ||
            (data.frames24At && !file.Holds(*data.frames24At + sample.Start(), sample.frames)))
            return std::nullopt;
    Bytes head;
    PutTag(head, "RIFF");
    Put32(head, 4 + 3 * 8 + info.size() + sdtaBytes + hydra.size());
    PutTag(head, "sfbk");
    PutChunk(head, "LIST", info);
    PutTag(head, "LIST");
    Put32(head, sdtaBytes);
    PutTag(head, "sdta");
    PutTag(head, "smpl");
    Put32(head, smplBytes);
    CutFont font(file.Release());
    font.Append(head);
    // Each kept sample's frames as FluidSynth took them, then 46 zero frames.
    for (const KeptSample& sample : kept) {
        font.AppendFromFile(data.frames16At + 2 * sample.Start(), 2 * sample.frames);
        font.AppendZeros(2 * TrailingFrames);
    }
    if (data.frames24At) {
        head.clear();
        PutTag(head, "sm24");
        Put32(head, sm24Bytes);
        font.Append(head);
        for (const KeptSample& sample : kept) {
            font.AppendFromFile(*data.frames24At + sample.Start(), sample.frames);
            font.AppendZeros(TrailingFrames);
        }
        font.AppendZeros(frames % 2);
    }
    head.clear();
    PutChunk(head, "LIST", hydra);
    font.Append(head);
    return font;
}

void CutFont::Append(std::span<const std::uint8_t> bytes) {
    AppendStretch(Source::Own, own_.size(), bytes.size());
    own_.insert(own_.end(), bytes.begin(), bytes.end());
}

void CutFont::AppendFromFile(std::uint64_t offset, std::uint64_t count) {
    AppendStretch(Source::File, offset, count);
}

void CutFont::AppendZeros(std::uint64_t count) {
    AppendStretch(Source::Zeros, 0, count);
}

void CutFont::AppendStretch(Source source, std::uint64_t from, std::uint64_t count) {
    if (count == 0) return;
    size_ += count;
    stretches_.push_back({size_, source, from});
}

bool CutFont::Read(std::uint64_t offset, std::uint8_t* to, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    // The first stretch that ends past `offset`, and on from there.
    auto stretch =
        std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                         [](std::uint64_t at, const Stretch& next) { return at < next.end; });
    while (count > 0) {
        const std::uint64_t start = stretch == stretches_.begin() ? 0 : std::prev(stretch)->end;
        const std::uint64_t into = offset - start;
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, stretch->end - offset));
        switch (stretch->source) {
        case Source::Own:
            std::memcpy(to, own_.data() + stretch->from + into, part);
            break;
        case Source::File:
            if (!file_->ReadExactly(stretch->from + into, to, part)) return false;
            break;
        case Source::Zeros:
            std::memset(to, 0, part);
            break;
        }
        to += part;
        offset += part;
        count -= part;
        ++stretch;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> CutFont::ReadWhole() const {
    std::vector<std::uint8_t> bytes(size_);
    if (!Read(0, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>>
CutSoundfont(const std::string& path, std::span<const PlayedNote> notes, CutSampleEnd end) {
    const auto font = CutFont::Cut(path, notes, end);
    if (!font) return std::nullopt;
    return font->ReadWhole();
}

} // namespace fifteen
