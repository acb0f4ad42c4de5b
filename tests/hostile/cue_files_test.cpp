// Hostile wave cues: a cue file that is cut short, empty, garbage, too
// large, a directory or a pipe, lies in its header or holds an unusual format. Play always
// returns; the cue sounds when it can be played, the game's default sound
// when not, and nothing crashes.
#include "row_name.h"
#include "sound/module/default_cue.h"
#include "sound/module/wave_cues.h"
#include "support/fixtures.h"
#include "support/scratch_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <sys/stat.h>

namespace fifteen::test {
namespace {

struct Format {
    std::uint16_t tag; // 1 integer samples, 3 floating point
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
};

// Appends the low `bytes` bytes of `value`, least significant first, as a RIFF file stores its
// numbers: 44100 in 4 bytes becomes 44 AC 00 00. More than 4 bytes would shift past the width of
// `value`.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A RIFF wave file of `format` around `data`; `declaredData` is what the
// header claims the data chunk holds.
std::vector<std::uint8_t> Wave(const Format& format, const std::vector<std::uint8_t>& data,
                               std::optional<std::uint32_t> declaredData = std::nullopt) {
    const std::uint32_t dataSize = declaredData.value_or(static_cast<std::uint32_t>(data.size()));
    const auto frameBytes = static_cast<std::uint16_t>(format.channels * format.bits / 8);
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    // 36 counts the bytes between this field and the samples: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header. With a declared size of 0xFFFFFFF0 the sum wraps round to
    // 20.
    Put(out, 36 + dataSize, 4);
    for (char c : std::string_view("WAVEfmt "))
        out.push_back(static_cast<std::uint8_t>(c));
    Put(out, 16, 4);
    Put(out, format.tag, 2);
    Put(out, format.channels, 2);
    Put(out, format.rate, 4);
    Put(out, format.rate * frameBytes, 4);
    Put(out, frameBytes, 2);
    Put(out, format.bits, 2);
    for (char c : std::string_view("data"))
        out.push_back(static_cast<std::uint8_t>(c));
    Put(out, dataSize, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

constexpr double ToneSeconds = 0.6;

// A 440 Hz tone of ToneSeconds in `format`, every channel alike.
std::vector<std::uint8_t> ToneData(const Format& format) {
    std::vector<std::uint8_t> data;
    const auto frames = static_cast<std::uint32_t>(format.rate * ToneSeconds);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / format.rate);
        for (int c = 0; c < format.channels; ++c) {
            // Samples are written as 32-bit floats, as unsigned bytes centred on 128, or as signed
            // 16-bit numbers; any other integer width would come out as 16-bit too.
            if (format.tag == 3) {
                const auto f = static_cast<float>(v);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                Put(data, bits, 4);
            } else if (format.bits == 8) {
                data.push_back(static_cast<std::uint8_t>(128 + std::lround(v * 127)));
            } else {
                Put(data, static_cast<std::uint16_t>(std::lround(v * 32767)), 2);
            }
        }
    }
    return data;
}

const Format Cd{1, 2, 44100, 16};

// The default sound, sample for sample, after the recording's leading silence.
bool PlayedTheDefaultSound(const std::vector<std::int16_t>& recording) {
    const auto& expected = DefaultCueSamples();
    const auto sounding = [](const std::vector<std::int16_t>& s) {
        return static_cast<std::size_t>(
            std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) - s.begin());
    };
    const std::size_t at = sounding(recording);
    const std::size_t from = sounding(expected);
    // Lines the two up by their first non-zero sample: with 3 silent samples in the expected sound
    // and 500 in the recording, comparing starts at 497. The first two conditions keep the
    // unsigned subtraction and std::equal in range, so a recording that is silent or too short
    // gives false.
    return at >= from && at - from + expected.size() <= recording.size() &&
           std::equal(expected.begin(), expected.end(), recording.begin() + (at - from));
}

// `pipe` counts only when there is no `file`, and `cueSounds` picks the check: the length of the
// tone, or the samples of the default sound.
struct CueCase {
    const char* what;
    std::optional<std::vector<std::uint8_t>> file; // none: a directory or pipe of that name
    bool cueSounds;
    bool pipe = false;
};

// Lets a failure print the row's description instead of the bytes of its file.
void PrintTo(const CueCase& c, std::ostream* out) {
    *out << c.what;
}

std::vector<CueCase> CueCases() {
    const auto tone = ToneData(Cd);
    auto truncated = Wave(Cd, tone);
    truncated.resize(truncated.size() / 3);
    return {
        {"zero bytes", std::vector<std::uint8_t>{}, false},
        {"cut short", truncated, false},
        {"garbage", std::vector<std::uint8_t>(5000, 0xA7), false},
        {"a directory", std::nullopt, false},
        {"a named pipe that nobody writes", std::nullopt, false, true},
        {"a header that claims 4 GB of samples", Wave(Cd, tone, 0xFFFFFFF0U), false},
        // 99 s of silence, were it read: no cue holds the game that long.
        {"larger than 16 MB", Wave(Cd, std::vector<std::uint8_t>((16 << 20) + 4, 0)), false},
        {"no channels", Wave({1, 0, 44100, 16}, tone), false},
        {"a sample rate of zero", Wave({1, 2, 0, 16}, tone), false},
        {"8-bit mono at 8000 Hz", Wave({1, 1, 8000, 8}, ToneData({1, 1, 8000, 8})), true},
        {"32-bit floating point", Wave({3, 2, 44100, 32}, ToneData({3, 2, 44100, 32})), true},
        {"6 channels", Wave({1, 6, 44100, 16}, ToneData({1, 6, 44100, 16})), true},
    };
}

class HostileCueFile : public testing::TestWithParam<CueCase> {};

TEST_P(HostileCueFile, PlaysItsSoundOrTheDefaultSoundAndReturns) {
    const CueCase& c = GetParam();
    ScratchAudio scratch;
    if (c.file) {
        scratch.Write(MoveCueFile, *c.file);
    } else if (c.pipe) {
        // Opening a pipe for reading normally waits for a writer, and none ever comes, so a plain
        // blocking open would hang the test.
        ASSERT_EQ(mkfifo(MoveCueFile, 0600), 0);
    } else {
        std::filesystem::create_directory(MoveCueFile);
    }
    {
        // The inner scope destroys the player before the recording is read.
        WaveCues cues;
        cues.Play(Cue::Move);
    }
    const auto recording = scratch.Recording();
    if (c.cueSounds) {
        const auto bursts = Bursts(recording, 0.2);
        ASSERT_EQ(bursts.size(), 1U);
        // The length also gives away a misread format: 8000 Hz data played at 44100 Hz would last
        // about 0.11 seconds, and 6 channels taken as 2 would last 1.8.
        EXPECT_NEAR(bursts[0], ToneSeconds, 0.1);
    } else {
        EXPECT_TRUE(PlayedTheDefaultSound(recording));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCueFile, testing::ValuesIn(CueCases()), RowNameFromWhat());

} // namespace
} // namespace fifteen::test
