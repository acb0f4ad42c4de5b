// The soundfont cut down to the notes a piece plays, on small fonts written
// here: what it keeps, and the damaged fonts it refuses.
#include "row_name.h"
#include "scratch_dir.h"
#include "sound/module/soundfont_cut.h"
#include "support/soundfont_file.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fifteen {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

// A loud high piano note; strings from a bank the font lacks, which fall
// back to bank 0; a drum kit it lacks, which falls back to kit 0; a program
// it lacks, which falls back to the piano.
const std::vector<PlayedNote> Notes = {
    {0, 0, 72, 100, 0}, {5, 48, 60, 80, 1}, {128, 25, 38, 90, 9}, {3, 7, 40, 50, 2}};

std::optional<Bytes> Cut(const ScratchDir& scratch, const Bytes& font) {
    return CutSoundfont(scratch.Write("font.sf2", font).string(), Notes);
}

std::uint32_t U32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      bytes[at + 3] << 24);
}

void Set16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Set16(bytes, at, value & 0xFFFFu);
    Set16(bytes, at + 2, value >> 16);
}

TEST(SoundfontCut, KeepsOnlyThePresetsZonesAndSamplesTheNotesPlay) {
    const ScratchDir scratch;
    const auto cut = Cut(scratch, SoundfontFile(ExampleSoundfont()));
    ASSERT_TRUE(cut);
    EXPECT_EQ(RecordNames(*cut, "phdr"), (std::vector<std::string>{"Piano", "Strings", "Drums"}));
    EXPECT_EQ(RecordNames(*cut, "inst"), (std::vector<std::string>{"Piano", "Strings", "Drums"}));
    // The right half of the strings is kept for its link from the left.
    EXPECT_EQ(RecordNames(*cut, "shdr"),
              (std::vector<std::string>{"PianoLow", "PianoHigh", "StringsLeft", "StringsRight",
                                        "Snare"}));
    // The piano's global zone and its two played zones; the modulator of
    // the loud one.
    EXPECT_EQ(FindChunk(*cut, "ibag").second / 4, 3u + 1 + 1 + 1);
    EXPECT_EQ(FindChunk(*cut, "imod").second / 10, 1u + 1);

    // Each sample is its frames with the 46 after them, then 46 zero frames,
    // its loop where it was in it, the link renumbered.
    const auto [headers, size] = FindChunk(*cut, "shdr");
    ASSERT_EQ(size, 6u * 46);
    const auto [frames, frameBytes] = FindChunk(*cut, "smpl");
    EXPECT_EQ(frameBytes, 5u * (400 + 46 + 46) * 2);
    const std::size_t high = headers + 46;
    EXPECT_EQ(U32(*cut, high + 20), 400u + 46 + 46);
    EXPECT_EQ(U32(*cut, high + 24) - U32(*cut, high + 20), 400u + 46);
    EXPECT_EQ(U32(*cut, high + 28) - U32(*cut, high + 20), 100u);
    EXPECT_EQ(U32(*cut, high + 32) - U32(*cut, high + 20), 300u);
    const Bytes source = SoundfontFile(ExampleSoundfont());
    const std::size_t sourceHigh = FindChunk(source, "smpl").first + 2 * (400 + 46);
    EXPECT_TRUE(
        std::equal(cut->begin() + static_cast<std::ptrdiff_t>(frames + 2 * (400 + 46 + 46)),
                   cut->begin() + static_cast<std::ptrdiff_t>(frames + 2 * (400 + 46 + 46 + 400)),
                   source.begin() + static_cast<std::ptrdiff_t>(sourceHigh)));
    const std::size_t left = headers + 2 * 46;
    EXPECT_EQ(cut->at(left + 42), 3);
    EXPECT_EQ(cut->at(left + 46 + 42), 2);

    // The cut font is a font to cut again.
    EXPECT_TRUE(Cut(scratch, *cut));
}

TEST(SoundfontCut, CarriesTheLowBytesOfTheKeptSamples) {
    Soundfont font = ExampleSoundfont();
    font.lowBytes = true;
    const Bytes source = SoundfontFile(font);
    const ScratchDir scratch;
    const auto cut = Cut(scratch, source);
    ASSERT_TRUE(cut);
    const auto [low, lowSize] = FindChunk(*cut, "sm24");
    ASSERT_EQ(lowSize, 5u * (400 + 46 + 46));
    // PianoHigh, the second sample in both.
    const std::size_t sourceLow = FindChunk(source, "sm24").first + 400 + 46;
    EXPECT_TRUE(std::equal(cut->begin() + static_cast<std::ptrdiff_t>(low + 400 + 46 + 46),
                           cut->begin() + static_cast<std::ptrdiff_t>(low + 2 * (400 + 46) + 46),
                           source.begin() + static_cast<std::ptrdiff_t>(sourceLow)));
}

struct Damage {
    const char* what;
    std::function<Bytes()> font;
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.what;
}

// The fixture with one change.
Damage Changed(const char* what, std::function<void(Bytes&)> change) {
    return {what, [change] {
                Bytes font = SoundfontFile(ExampleSoundfont());
                change(font);
                return font;
            }};
}

std::size_t Chunk(const Bytes& font, const char* tag) {
    return FindChunk(font, tag).first;
}

std::vector<Damage> Damages() {
    return {
        Changed("cut inside the RIFF header", [](Bytes& f) { f.resize(10); }),
        Changed("cut inside the INFO list", [](Bytes& f) { f.resize(30); }),
        Changed("cut inside the sample data", [](Bytes& f) { f.resize(Chunk(f, "smpl") + 99); }),
        Changed("cut by its last byte", [](Bytes& f) { f.pop_back(); }),
        Changed("cut inside the hydra, the RIFF size made to match",
                [](Bytes& f) {
                    f.resize(f.size() - 60);
                    Set32(f, 4, static_cast<std::uint32_t>(f.size() - 8));
                }),
        Changed("a RIFF size past the end", [](Bytes& f) { Set32(f, 4, U32(f, 4) + 2); }),
        Changed(
            "a sample chunk past its list",
            [](Bytes& f) { Set32(f, Chunk(f, "smpl") - 4, U32(f, Chunk(f, "smpl") - 4) + 200); }),
        Changed(
            "a hydra chunk past the hydra",
            [](Bytes& f) { Set32(f, Chunk(f, "shdr") - 4, U32(f, Chunk(f, "shdr") - 4) + 46); }),
        Changed("a preset's zones past the zone list",
                [](Bytes& f) { Set16(f, Chunk(f, "phdr") + 38 + 24, 200); }),
        Changed("the presets' zones out of order",
                [](Bytes& f) { Set16(f, Chunk(f, "phdr") + 2 * 38 + 24, 0); }),
        Changed("a zone's generators past the generator list",
                [](Bytes& f) { Set16(f, Chunk(f, "pbag") + 4, 99); }),
        Changed("an instrument out of range", [](Bytes& f) { Set16(f, Chunk(f, "pgen") + 2, 9); }),
        Changed("a sample out of range",
                [](Bytes& f) { Set16(f, Chunk(f, "igen") + 2 * 4 + 2, 20); }),
        Changed("a sample ending past the sample data",
                [](Bytes& f) { Set32(f, Chunk(f, "shdr") + 46 + 24, 0x00FFFFFF); }),
        Changed("a sample's loop past it and the frames after it",
                [](Bytes& f) {
                    Set32(f, Chunk(f, "shdr") + 46 + 32, U32(f, Chunk(f, "shdr") + 46 + 24) + 47);
                }),
        Changed("a sample in ROM", [](Bytes& f) { Set16(f, Chunk(f, "shdr") + 46 + 44, 0x8001); }),
        Changed("a stereo link out of range",
                [](Bytes& f) { Set16(f, Chunk(f, "shdr") + 3 * 46 + 42, 50); }),
        Changed("version 3", [](Bytes& f) { Set16(f, Chunk(f, "ifil"), 3); }),
        {"no presets",
         [] {
             Soundfont font = ExampleSoundfont();
             font.presets.clear();
             return SoundfontFile(font);
         }},
        {"two pianos",
         [] {
             Soundfont font = ExampleSoundfont();
             font.presets.push_back(font.presets.front());
             return SoundfontFile(font);
         }},
        {"no soundfont",
         [] {
             const Bytes text = {'h', 'e', 'l', 'l', 'o'};
             return text;
         }},
    };
}

class DamagedSoundfont : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSoundfont, CannotBeCut) {
    const ScratchDir scratch;
    EXPECT_FALSE(Cut(scratch, GetParam().font()));
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedSoundfont, ::testing::ValuesIn(Damages()),
                         RowNameFromWhat());

// Nothing is cut for a piece without notes: the font it would give has no
// preset, which FluidSynth would not load.
TEST(SoundfontCut, CutsNothingForAPieceWithoutNotes) {
    const ScratchDir scratch;
    const auto path = scratch.Write("font.sf2", SoundfontFile(ExampleSoundfont()));
    EXPECT_FALSE(CutSoundfont(path.string(), {}));
    EXPECT_TRUE(CutSoundfont(path.string(), Notes));
}

struct NotRegularCase {
    const char* what;
    // The path in the scratch folder; a named pipe is made there first.
    std::filesystem::path (*path)(const ScratchDir&);
};

void PrintTo(const NotRegularCase& c, std::ostream* out) {
    *out << c.what;
}

class NoRegularFile : public testing::TestWithParam<NotRegularCase> {};

TEST_P(NoRegularFile, IsNotCut) {
    const ScratchDir scratch;
    EXPECT_FALSE(CutSoundfont(GetParam().path(scratch).string(), Notes));
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, NoRegularFile,
    testing::Values(
        NotRegularCase{"a missing file",
                       [](const ScratchDir& scratch) { return scratch.Path() / "missing.sf2"; }},
        NotRegularCase{"a directory", [](const ScratchDir& scratch) { return scratch.Path(); }},
        NotRegularCase{"a named pipe",
                       [](const ScratchDir& scratch) {
                           auto fifo = scratch.Path() / "fifo.sf2";
                           EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                           return fifo;
                       }}),
    RowNameFromWhat());

// FluidSynth reads the cut font in small pieces and the samples in one: any
// read, across its own bytes, the frames taken from the whole font and the
// zeros after them, gives the bytes of the font read whole.
TEST(SoundfontCut, ReadsInPiecesWhatItReadsWhole) {
    Soundfont source = ExampleSoundfont();
    source.lowBytes = true;
    const ScratchDir scratch;
    const auto font =
        CutFont::Cut(scratch.Write("font.sf2", SoundfontFile(source)).string(), Notes);
    ASSERT_TRUE(font);
    const auto whole = font->ReadWhole();
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), font->Size());
    for (const std::size_t step :
         {std::size_t{1}, std::size_t{7}, std::size_t{92}, std::size_t{1000}}) {
        Bytes pieces(whole->size());
        for (std::size_t at = 0; at < pieces.size(); at += step)
            ASSERT_TRUE(font->Read(at, pieces.data() + at, std::min(step, pieces.size() - at)));
        EXPECT_EQ(pieces, *whole) << "read " << step << " bytes at a time";
    }
    std::uint8_t past = 0;
    EXPECT_FALSE(font->Read(font->Size(), &past, 1));
    EXPECT_TRUE(font->Read(font->Size(), &past, 0));
}

// The frames are read from the whole font when they are asked for: a font
// cut short meanwhile fails the read rather than giving what is not there.
TEST(SoundfontCut, FailsAReadOfPointsTheWholeFontNoLongerHolds) {
    const ScratchDir scratch;
    const Bytes source = SoundfontFile(ExampleSoundfont());
    const auto path = scratch.Write("font.sf2", source);
    const auto font = CutFont::Cut(path.string(), Notes);
    ASSERT_TRUE(font);
    std::filesystem::resize_file(path, FindChunk(source, "smpl").first);
    Bytes bytes(font->Size());
    EXPECT_FALSE(font->Read(0, bytes.data(), bytes.size()));
    EXPECT_FALSE(font->ReadWhole());
}

} // namespace
} // namespace fifteen
