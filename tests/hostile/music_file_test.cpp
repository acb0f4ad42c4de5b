// A hostile "g_3.mid": a music file that is empty, cut short, garbage, a
// directory, or whose timing is absurd. The open either raises the device
// error the game shows, or the music plays and restarts as it always does:
// never a crash, never a player that spins on its own end.
#include "row_name.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/scratch_audio.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace fifteen::test {
namespace {

using namespace std::chrono_literals;

const std::string Cannot = std::string("Cannot open the music file ") + MusicFile + ": ";

// One track: a note at tick 0 that lasts `noteTicks`, with the tempo given.
std::vector<std::uint8_t> Piece(std::uint16_t division, std::uint32_t microsecondsPerQuarter,
                                std::uint32_t noteTicks) {
    MidiTrack track;
    track.Tempo(0, microsecondsPerQuarter);
    track.Event(0, {0x90, 60, 100});
    track.Event(noteTicks, {0x80, 60, 0});
    track.End(noteTicks);
    return MidiFile(division, {track});
}

struct MusicCase {
    const char* what;
    std::vector<std::uint8_t> file;
    std::string error;  // empty: the music opens
    int fewestEnds = 0; // in the two seconds the test listens
};

void PrintTo(const MusicCase& c, std::ostream* out) {
    *out << c.what;
}

std::vector<MusicCase> MusicCases() {
    const auto piece = SimplePiece({{0.0, 0.5}}, 0.6);
    std::vector<std::uint8_t> headerOnly(piece.begin(), piece.begin() + 14);
    std::vector<std::uint8_t> cut(piece.begin(), piece.begin() + 30);
    std::vector<std::uint8_t> endless = piece;
    endless[18] = endless[19] = endless[20] = endless[21] = 0xFF; // the first track's length
    return {
        {"empty", {}, Cannot + "it is not a MIDI file"},
        {"garbage", std::vector<std::uint8_t>(3000, 0x3C), Cannot + "it is not a MIDI file"},
        {"only the header", headerOnly, Cannot + "its MIDI data is damaged"},
        {"cut in its first track", cut, Cannot + "its MIDI data is damaged"},
        {"a track longer than the file", endless, Cannot + "its MIDI data is damaged"},
        // Too short to start at 9000 ms: played whole, and again at its end.
        {"one note, shorter than 9000 ms", piece, "", 1},
        // No tempo at all: refused with the damaged files.
        {"a tempo of zero", Piece(480, 0, 960), Cannot + "its MIDI data is damaged"},
        // The synthesizer loads no piece of time code division: it plays no
        // sound, which ends its first play and is raised then.
        {"time code division, 25 frames of 40 ticks", Piece(0xE728, 500000, 500), "", 1},
        {"one note of 77 hours", Piece(480, 500000, 0x0FFFFFFF), "", 0},
    };
}

class HostileMusic : public testing::TestWithParam<MusicCase> {};

TEST_P(HostileMusic, RaisesTheDeviceErrorOrPlaysWithoutSpinning) {
    const MusicCase& c = GetParam();
    ScratchAudio scratch;
    scratch.Write(MusicFile, c.file);
    std::atomic<int> ended = 0;
    std::string error;
    {
        test::InPlaceMusic player;
        // As the game does: every end starts a new play from 9000 ms.
        player.SetOnNotify([&] {
            ++ended;
            player.SetStartPosition(MusicLoopStartMs);
            player.Play();
        });
        try {
            player.Open(MusicFile);
            player.SetTimeFormatMilliseconds();
            player.SetStartPosition(MusicLoopStartMs);
            player.Play();
        } catch (const EMCIDeviceError& e) {
            error = e.what();
        }
        // The two seconds count from the output's first block: the
        // synthesizer starts on a thread of its own before that.
        if (error.empty()) {
            EXPECT_TRUE(scratch.WaitForFrames(1)) << "the music never played";
        }
        std::this_thread::sleep_for(2s);
    }
    EXPECT_EQ(error, c.error);
    // A play lasts at least a second of audio before its end is reported.
    EXPECT_GE(ended.load(), c.fewestEnds);
    EXPECT_LE(ended.load(), 3);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMusic, testing::ValuesIn(MusicCases()), RowNameFromWhat());

// A directory where the music file should be is a file that cannot be
// played, like any other: the device error, not a crash or a stray error of
// the file library.
TEST(HostileMusicFile, ADirectoryOfThatNameRaisesTheDeviceError) {
    ScratchAudio scratch;
    std::filesystem::create_directory(MusicFile);
    test::InPlaceMusic player;
    EXPECT_THROW(player.Open(MusicFile), EMCIDeviceError);
}

} // namespace
} // namespace fifteen::test
