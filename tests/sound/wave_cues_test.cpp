/*
 * Plays cues through WaveCues and checks the sound against the disk driver's recording, sample by
 * sample, and the time each call took. A test makes its ScratchAudio before the players, so that
 * the cue files and the recording lie in the scratch directory. Where the sound is compared, the
 * player lives in an inner block and is gone before the recording is read. Further tests cover
 * unusable files, when the output opens, and a driver that does not exist.
 */
#include "sound/module/default_cue.h"
#include "sound/module/wave_cues.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/scratch_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

namespace fifteen {
namespace {

using test::ScratchAudio;

// The recorded output holds `expected` exactly, after any leading silence.
::testing::AssertionResult PlayedExactly(const std::vector<std::int16_t>& recording,
                                         const std::vector<std::int16_t>& expected) {
    // Gives the index of the first sample that is not zero, or the size when all are.
    const auto firstSound = [](const std::vector<std::int16_t>& s) {
        return std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) - s.begin();
    };
    // Zeros at the start of the expected sound count too: if it first sounds at sample 2 and the
    // recording at 802, the comparison begins at 800.
    const auto offset = firstSound(recording) - firstSound(expected);
    // Keeps the comparison below inside the recording. A negative offset means the recording has
    // fewer leading zeros than the sound itself.
    if (offset < 0 || static_cast<std::size_t>(offset) + expected.size() > recording.size())
        return ::testing::AssertionFailure() << "the expected sound is not in the recording";
    if (!std::equal(expected.begin(), expected.end(), recording.begin() + offset))
        return ::testing::AssertionFailure() << "the recording differs from the expected sound";
    return ::testing::AssertionSuccess();
}

// Takes samples of both channels together, hence the halving: 2 * Rate samples last one second.
double Seconds(std::size_t samples) {
    return static_cast<double>(samples) / 2 / test::Rate;
}

struct CueCase {
    const char* name;
    Cue cue;
    const char* file;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const CueCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class WaveCueFiles : public ::testing::TestWithParam<CueCase> {};

// Every file is present with a tone of its own: the cue must play its own
// file, all of it, and return only after it has been heard.
TEST_P(WaveCueFiles, PlaysItsOwnFileToTheEndBeforeReturning) {
    // Left at real time, which the check on elapsed time relies on; a driver running at full speed
    // would finish early.
    ScratchAudio scratch;
    const std::vector<std::pair<const char*, double>> tones = {
        {MoveCueFile, 440.0}, {NoMoveCueFile, 660.0}, {WinCueFile, 990.0}};
    std::vector<std::int16_t> expected;
    for (const auto& [file, frequency] : tones) {
        const auto samples = test::Tone(frequency, 0.3);
        scratch.Write(file, test::WaveFile(samples));
        // The string makes this a comparison of text, not of pointers.
        if (std::string(file) == GetParam().file) expected = samples;
    }
    std::chrono::duration<double> elapsed{};
    {
        // The block destroys the player before the recording is read, so the file is complete by
        // then.
        WaveCues cues;
        const auto start = std::chrono::steady_clock::now();
        cues.Play(GetParam().cue);
        elapsed = std::chrono::steady_clock::now() - start;
    }
    EXPECT_GE(elapsed.count(), Seconds(expected.size()));
    EXPECT_TRUE(PlayedExactly(scratch.Recording(), expected));
}

INSTANTIATE_TEST_SUITE_P(Cues, WaveCueFiles,
                         ::testing::Values(CueCase{"Move", Cue::Move, "launch_deny2.wav"},
                                           CueCase{"NoMove", Cue::NoMove, "m3_pump.wav"},
                                           CueCase{"Win", Cue::Win, "awp1.wav"}),
                         [](const auto& testCase) { return testCase.param.name; });

// The flag tells a missing file from an empty one, as both have no bytes.
struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool present;
};

void PrintTo(const BadFile& testCase, std::ostream* out) {
    *out << testCase.name;
}

class UnplayableCue : public ::testing::TestWithParam<BadFile> {};

// Every case goes through the Move cue, and the recording must hold the whole default sound,
// whatever was wrong with the file.
TEST_P(UnplayableCue, PlaysTheDefaultSoundToItsEnd) {
    ScratchAudio scratch;
    if (GetParam().present) scratch.Write(MoveCueFile, GetParam().bytes);
    std::chrono::duration<double> elapsed{};
    {
        WaveCues cues;
        const auto start = std::chrono::steady_clock::now();
        cues.Play(Cue::Move);
        elapsed = std::chrono::steady_clock::now() - start;
    }
    EXPECT_GE(elapsed.count(), Seconds(DefaultCueSamples().size()));
    EXPECT_TRUE(PlayedExactly(scratch.Recording(), DefaultCueSamples()));
}

// Keeps the first half of the file, so the sound breaks off early; the test expects the default
// sound then, not the part that is left.
std::vector<std::uint8_t> Truncated() {
    auto bytes = test::WaveFile(test::Tone(440.0, 0.3));
    bytes.resize(bytes.size() / 2);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableCue,
    ::testing::Values(BadFile{"Missing", {}, false}, BadFile{"Empty", {}, true},
                      BadFile{"Garbage", std::vector<std::uint8_t>(4000, 0x5A), true},
                      BadFile{"Truncated", Truncated(), true},
                      BadFile{"NoSamples", test::WaveFile({}), true}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(WaveCues, OpenNoOutputUntilTheFirstCue) {
    ScratchAudio scratch;
    scratch.Write(NoMoveCueFile, test::WaveFile(test::Tone(440.0, 0.1)));
    WaveCues cues;
    test::InPlaceMusic music;
    // The recording's existence stands for an open device: making both players must not create it,
    // the first cue must.
    EXPECT_FALSE(scratch.Recorded());
    cues.Play(Cue::NoMove);
    EXPECT_TRUE(scratch.Recorded());
}

// No driver of that name: the dummy driver stands in, cues are silent and do
// not wait, and the music still opens and plays into nothing.
TEST(WaveCues, WithoutSoundOutputCuesReturnAtOnceAndMusicStillOpens) {
    ScratchAudio scratch;
    // Set after scratch is made, which has by then kept the earlier driver and puts it back at the
    // end; the other way round, later tests would inherit this name.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Three seconds of tone against the limit of 1.5 below: a cue that waited for its sound would
    // clearly miss it.
    scratch.Write(WinCueFile, test::WaveFile(test::Tone(440.0, 3.0)));
    scratch.Write(MusicFile, test::SimplePiece({{0.0, 0.5}}, 1.0));
    WaveCues cues;
    test::InPlaceMusic music;
    EXPECT_NO_THROW(music.Open(MusicFile));
    music.Play();
    const auto start = std::chrono::steady_clock::now();
    cues.Play(Cue::Win);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed.count(), 1.5);
    EXPECT_FALSE(scratch.Recorded());
}

} // namespace
} // namespace fifteen
