#include "row_name.h"
#include "sound/module/kept_pass.h"
#include "sound/module/packed_pass.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>

namespace fifteen {
namespace {

constexpr std::size_t Block = PackedPass::BlockFrames;

std::int16_t Clip(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

// Stereo test signals, `frames` frames each.
std::vector<std::int16_t> Signal(const std::string& kind, std::size_t frames) {
    std::vector<std::int16_t> samples(2 * frames);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100;
        std::int16_t& left = samples[2 * i];
        std::int16_t& right = samples[2 * i + 1];
        if (kind == "tones") {
            left = Clip(9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                        3000 * std::sin(2 * std::numbers::pi * 1250 * t));
            right = Clip(8000 * std::sin(2 * std::numbers::pi * 440 * t + 0.3));
        } else if (kind == "noise") {
            left = static_cast<std::int16_t>(any(random));
            right = static_cast<std::int16_t>(any(random));
        } else if (kind == "extremes") {
            // Full scale, the channels opposed and flipping every frame: the
            // largest residuals any predictor and pairing can meet.
            left = (i / 3) % 2 ? 32767 : -32768;
            right = (i / 3) % 2 ? -32768 : 32767;
        }
    }
    return samples;
}

// Appends in pieces of every size from one frame up, as the audio thread's
// blocks would come, and finishes.
PackedPass Pack(const std::vector<std::int16_t>& samples) {
    PackedPass pass;
    std::size_t at = 0;
    for (std::size_t piece = 1; at < samples.size(); piece = piece % 1500 + 1) {
        const std::size_t count = std::min(2 * piece, samples.size() - at);
        pass.Append(std::span(samples).subspan(at, count));
        at += count;
    }
    pass.Finish();
    return pass;
}

std::vector<std::int16_t> ReadAll(const PackedPass& pass, std::size_t frame, std::size_t piece) {
    PackedPass::Reader reader(pass, frame);
    std::vector<std::int16_t> read, chunk(2 * piece);
    while (!reader.AtEnd()) {
        const std::size_t count = reader.Read(chunk);
        read.insert(read.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return read;
}

TEST(PackedPass, GivesBackEverySampleFromAnyFrame) {
    const struct {
        const char* kind;
        std::size_t frames;
    } cases[] = {{"silence", 3 * Block},
                 {"tones", 5 * Block + 1000},
                 {"noise", 2 * Block + 1},
                 {"extremes", Block - 1},
                 {"tones", 1},
                 {"tones", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", " + std::to_string(c.frames) + " frames");
        const auto samples = Signal(c.kind, c.frames);
        const PackedPass pass = Pack(samples);
        EXPECT_EQ(pass.Frames(), c.frames);
        for (const std::size_t frame : {std::size_t{0}, std::size_t{1}, Block - 1, Block,
                                        Block + 17, c.frames, c.frames + 5}) {
            const std::size_t from = std::min(frame, c.frames);
            const std::vector<std::int16_t> expected(
                samples.begin() + static_cast<std::ptrdiff_t>(2 * from), samples.end());
            EXPECT_EQ(ReadAll(pass, frame, 1024), expected) << "from frame " << frame;
        }
        EXPECT_EQ(ReadAll(pass, 0, 7), samples) << "in pieces of 7 frames";
    }
}

TEST(PackedPass, TakesUnderHalfTheRoomOfMusicAndLittleMoreOfNoise) {
    const std::size_t frames = 20 * Block;
    const std::size_t plain = 2 * frames * sizeof(std::int16_t);
    EXPECT_LT(Pack(Signal("tones", frames)).PackedBytes(), plain / 2);
    EXPECT_LT(Pack(Signal("silence", frames)).PackedBytes(), plain / 100);
    // Noise cannot be packed; it costs at most a few percent more.
    EXPECT_LT(Pack(Signal("noise", frames)).PackedBytes(), plain * 103 / 100);
}

// The blocks after those released read as before: noise packs to
// about a block's worth of bytes a block, so it spans many chunks.
TEST(PackedPass, ReadsOnAfterTheBlocksBeforeAreReleased) {
    const std::size_t blocks = 3 * PackedPass::ChunkBytes / (Block * 4) + 4;
    const auto samples = Signal("noise", blocks * Block);
    PackedPass pass = Pack(samples);
    const std::size_t kept = blocks - 3;
    pass.Release(kept);
    const std::vector<std::int16_t> expected(
        samples.begin() + static_cast<std::ptrdiff_t>(2 * kept * Block), samples.end());
    EXPECT_EQ(ReadAll(pass, kept * Block, 1024), expected);
}

// Plays a kept pass from `frame` to its end in the audio thread's blocks,
// unpacking `unpacked` frames before each block as the music does.
std::vector<std::int16_t> Play(KeptPass& kept, std::size_t frame, std::size_t unpacked) {
    std::vector<std::int16_t> played, block(std::size_t{2} * 1024);
    while (frame < kept.Frames()) {
        kept.Unpack(unpacked);
        const std::size_t count = kept.Read(frame, block);
        if (count == 0) break;
        played.insert(played.end(), block.begin(),
                      block.begin() + static_cast<std::ptrdiff_t>(count));
        frame += count / 2;
    }
    return played;
}

// Plays that start behind the unpacking, at it, or ahead of it (which then
// read the packed blocks), one after the other on the same pass as it is
// unpacked: each gives the samples appended, none reads a block already
// freed (which asserts), and once all is unpacked the packed blocks are gone.
struct Unpacking {
    const char* what;
    std::size_t framesABlock;
};

void PrintTo(const Unpacking& unpacking, std::ostream* out) {
    *out << unpacking.what;
}

class KeptPassPlays : public testing::TestWithParam<Unpacking> {};

TEST_P(KeptPassPlays, GiveEverySampleWhileItIsUnpackedAndOnceItIsPlain) {
    // Noise packs to about a block's worth of bytes a block: many chunks.
    const std::size_t blocks = 3 * PackedPass::ChunkBytes / (Block * 4) + 4;
    const auto samples = Signal("noise", blocks * Block + 100);
    const std::size_t frames = samples.size() / 2;
    KeptPass kept(Pack(samples));
    ASSERT_EQ(kept.Frames(), frames);
    for (const std::size_t start :
         {std::size_t{0}, 5 * Block + 3, 2 * Block, frames - 10, std::size_t{0}}) {
        const std::vector<std::int16_t> expected(
            samples.begin() + static_cast<std::ptrdiff_t>(2 * start), samples.end());
        EXPECT_EQ(Play(kept, start, GetParam().framesABlock), expected) << "from frame " << start;
    }
    kept.Unpack(frames);
    EXPECT_TRUE(kept.Plain());
    EXPECT_EQ(Play(kept, 0, 0), samples) << "once plain";
}

INSTANTIATE_TEST_SUITE_P(Rates, KeptPassPlays,
                         testing::Values(Unpacking{"none but what a play reads", 0},
                                         Unpacking{"a frame a block", 1},
                                         Unpacking{"1000 frames a block", 1000},
                                         Unpacking{"8 blocks a block", 8 * Block}),
                         test::RowNameFromWhat());

} // namespace
} // namespace fifteen
