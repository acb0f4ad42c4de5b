#include "row_name.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/notifications.h"
#include "support/scratch_audio.h"
#include "support/soundfont_file.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <thread>

namespace fifteen {
namespace {

using namespace std::chrono_literals;
using test::ScratchAudio;
using test::SimplePiece;

void StartMusic(MusicPlayer& player) {
    player.Open(MusicFile);
    player.SetTimeFormatMilliseconds();
    player.SetStartPosition(MusicLoopStartMs);
    player.Play();
}

// Starts the music and plays it again from the loop's start at every end, as
// the game does, counting the ends.
void StartLoopedMusic(MusicPlayer& player, std::atomic<int>& ended) {
    player.SetOnNotify([&player, &ended] {
        ++ended;
        player.SetStartPosition(MusicLoopStartMs);
        player.Play();
    });
    StartMusic(player);
}

struct StartCase {
    const char* name;
    std::vector<test::TestNote> notes;
    bool heard;
};

void PrintTo(const StartCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class MusicStart : public ::testing::TestWithParam<StartCase> {};

// Only the first second after the start is looked at, in real time, as the
// output opens with the play: notes from 9 s on must be heard there, notes
// that end before 9 s must not.
TEST_P(MusicStart, BeginsNineSecondsIntoThePiece) {
    ScratchAudio scratch;
    scratch.Write(MusicFile, SimplePiece(GetParam().notes, 10.5));
    {
        test::InPlaceMusic player(DefaultSoundfonts());
        StartMusic(player);
        EXPECT_TRUE(scratch.WaitForFrames(test::Rate + test::Rate / 5)) << "the music never played";
    }
    const auto recording = scratch.Recording();
    ASSERT_GE(test::Frames(recording), static_cast<std::size_t>(test::Rate));
    const double level = test::Rms(recording, 0, test::Rate);
    if (GetParam().heard) {
        EXPECT_GT(level, 200.0);
    } else {
        EXPECT_LT(level, 5.0);
    }
}

const std::vector<test::TestNote> FromNine = {{9.0, 0.8}};
const std::vector<test::TestNote> BeforeNine = {{0.0, 3.0}, {3.5, 3.0}, {7.0, 1.9}};

INSTANTIATE_TEST_SUITE_P(Pieces, MusicStart,
                         ::testing::Values(StartCase{"NotesFromNineSeconds", FromNine, true},
                                           StartCase{"NotesBeforeNineSeconds", BeforeNine, false}),
                         [](const auto& testCase) { return testCase.param.name; });

// The game's own loop: every end notification sets 9000 ms and plays again.
TEST(MediaPlayer, RestartsFromNineSecondsEachTimeThePieceEnds) {
    ScratchAudio scratch(false);
    scratch.Write(MusicFile, SimplePiece({{0.0, 8.0}, {9.2, 0.3}}, 9.8));
    test::Notifications ended;
    int countAfterDestruction = 0;
    {
        test::InPlaceMusic player;
        player.SetOnNotify(ended.Callback());
        StartMusic(player);
        for (int play = 1; play <= 4; ++play) {
            ASSERT_TRUE(ended.WaitFor(play, 10s)) << play;
            if (play < 4) {
                player.SetStartPosition(MusicLoopStartMs);
                player.Play();
            }
        }
        countAfterDestruction = ended.Count();
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ended.Count(), countAfterDestruction);
    // Four plays, each with its one short note from 9.2 s and none of the
    // long note before 9 s: four short bursts of sound.
    const auto bursts = test::Bursts(scratch.Recording(), 0.3);
    EXPECT_EQ(bursts.size(), 4u);
    for (double length : bursts)
        EXPECT_LT(length, 1.0);
}

struct ShortCase {
    const char* name;
    std::vector<test::TestNote> notes;
};

void PrintTo(const ShortCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class ShortPiece : public ::testing::TestWithParam<ShortCase> {};

// A piece that ends before 9000 ms plays from its start, and however often
// it is restarted from its own end notification, it ends at most once for
// every second of audio.
TEST_P(ShortPiece, PlaysWholeAndRestartsAtMostOnceASecond) {
    ScratchAudio scratch(false);
    scratch.Write(MusicFile, SimplePiece(GetParam().notes, 0.4));
    std::atomic<int> ended = 0;
    {
        test::InPlaceMusic player;
        StartLoopedMusic(player, ended);
        // The synthesizer starts first, on its own thread; then the piece
        // runs as fast as the driver lets it.
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (ended.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
    }
    const auto recording = scratch.Recording();
    const double audioSeconds = static_cast<double>(test::Frames(recording)) / test::Rate;
    EXPECT_GE(ended.load(), 2);
    EXPECT_LE(ended.load(), audioSeconds + 1);
    if (!GetParam().notes.empty()) {
        EXPECT_GE(static_cast<int>(test::Bursts(recording, 0.3).size()), ended.load());
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, ShortPiece, ::testing::Values(ShortCase{"OneNote", {{0.0, 0.3}}}),
                         [](const auto& testCase) { return testCase.param.name; });

// Music that opens and starts, but of which the synthesizer plays nothing:
// every pass would be the same silence. Its first play ends, the next Play
// raises the cause as any late failure, and then the music is closed. A
// piece that sounds, on the same small soundfont, plays on.
enum class Heard { Plays, NoSound, CannotPlay };

struct SilentCase {
    const char* what;
    std::vector<std::uint8_t> piece;
    // The soundfont's melodic presets moved to a variation bank, as some
    // General MIDI fonts' companions hold only those.
    bool variationsOnly;
    Heard heard;
};

void PrintTo(const SilentCase& c, std::ostream* out) {
    *out << c.what;
}

std::vector<std::uint8_t> NotesOfVelocityZero() {
    test::MidiTrack track;
    track.Tempo(0, 500000);
    track.Event(0, {0x90, 60, 0});
    track.Event(480, {0x90, 64, 0});
    track.End(960);
    return test::MidiFile(480, {track});
}

// 25 frames a second of 40 ticks, which the synthesizer's player does not
// take: it loads nothing, and cannot seek to where a longer piece's play
// from 9 s on begins.
std::vector<std::uint8_t> TimeCodePiece(std::uint32_t endTick) {
    test::MidiTrack track;
    track.Tempo(0, 500000);
    track.Event(0, {0x90, 60, 100});
    track.Event(500, {0x80, 60, 0});
    track.End(endTick);
    return test::MidiFile(0xE728, {track});
}

class SilentMusic : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentMusic, EndsOnceAndTheNextPlayRaisesWhy) {
    const SilentCase& c = GetParam();
    ScratchAudio scratch(false);
    scratch.Write(MusicFile, c.piece);
    test::Soundfont font = test::ExampleSoundfont();
    if (c.variationsOnly)
        for (auto& preset : font.presets)
            if (preset.bank == 0) preset.bank = 1;
    const std::string fontFile = scratch.Write("font.sf2", test::SoundfontFile(font)).string();
    std::atomic<int> ended = 0;
    std::string raised;
    {
        test::InPlaceMusic player({fontFile});
        StartLoopedMusic(player, ended);
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (ended.load() < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(10ms);
            if (ended.load() == 1 && c.heard != Heard::Plays) break;
        }
        try {
            player.Play();
        } catch (const EMCIDeviceError& error) {
            raised = error.what();
        }
        std::this_thread::sleep_for(300ms);
    }
    const std::string cannot = "Cannot open the music file g_3.mid: ";
    switch (c.heard) {
    case Heard::Plays:
        EXPECT_EQ(raised, "");
        EXPECT_GE(ended.load(), 2);
        return;
    case Heard::NoSound:
        EXPECT_EQ(raised, cannot + "it plays no sound with the soundfont " + fontFile);
        break;
    case Heard::CannotPlay:
        EXPECT_EQ(raised, cannot + "the MIDI synthesizer cannot play it");
        break;
    }
    EXPECT_EQ(ended.load(), 1) << "the failed music played on";
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, SilentMusic,
    ::testing::Values(
        SilentCase{"a piece that sounds", SimplePiece({{0.0, 0.3}}, 0.4), false, Heard::Plays},
        SilentCase{"a piece without notes", SimplePiece({}, 0.4), false, Heard::NoSound},
        SilentCase{"notes of velocity zero", NotesOfVelocityZero(), false, Heard::NoSound},
        SilentCase{"nothing to play from 9 s on", SimplePiece({{0.0, 0.3}}, 10.0), false,
                   Heard::NoSound},
        SilentCase{"time code division", TimeCodePiece(500), false, Heard::NoSound},
        SilentCase{"time code division, 10 s long", TimeCodePiece(10000), false, Heard::CannotPlay},
        SilentCase{"a soundfont of variation banks only", SimplePiece({{0.0, 0.3}}, 0.4), true,
                   Heard::NoSound}),
    test::RowNameFromWhat());

struct OpenFailure {
    const char* name;
    std::vector<std::uint8_t> file;
    bool present;
    std::vector<std::string> soundfonts;
    std::string message;
};

void PrintTo(const OpenFailure& testCase, std::ostream* out) {
    *out << testCase.name;
}

class MusicOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(MusicOpenFailure, RaisesTheCauseAndLeavesThePlayerClosed) {
    ScratchAudio scratch;
    if (GetParam().present) scratch.Write(MusicFile, GetParam().file);
    test::Notifications ended;
    {
        test::InPlaceMusic player(GetParam().soundfonts);
        player.SetOnNotify(ended.Callback());
        try {
            player.Open(MusicFile);
            ADD_FAILURE() << "the open succeeded";
        } catch (const EMCIDeviceError& error) {
            EXPECT_EQ(error.what(), GetParam().message);
        }
        player.SetStartPosition(MusicLoopStartMs);
        player.Play();
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(ended.Count(), 0);
    EXPECT_FALSE(scratch.Recorded());
}

const std::vector<std::uint8_t> APiece = SimplePiece({{0.0, 0.5}}, 10.0);
const std::vector<std::string> NoSoundfonts = {"/nonexistent/a.sf2", "/nonexistent/b.sf2"};
const std::string NoSoundfontMessage =
    "No General MIDI soundfont is installed (looked for /nonexistent/a.sf2, /nonexistent/b.sf2)";

INSTANTIATE_TEST_SUITE_P(
    Causes, MusicOpenFailure,
    ::testing::Values(OpenFailure{"Missing",
                                  {},
                                  false,
                                  DefaultSoundfonts(),
                                  "Cannot open the music file g_3.mid: the file does not exist"},
                      OpenFailure{"NotMidi",
                                  {'h', 'e', 'l', 'l', 'o'},
                                  true,
                                  DefaultSoundfonts(),
                                  "Cannot open the music file g_3.mid: it is not a MIDI file"},
                      OpenFailure{"Damaged",
                                  {APiece.begin(), APiece.end() - 8},
                                  true,
                                  DefaultSoundfonts(),
                                  "Cannot open the music file g_3.mid: its MIDI data is damaged"},
                      OpenFailure{"NoSoundfont", APiece, true, NoSoundfonts, NoSoundfontMessage}),
    [](const auto& testCase) { return testCase.param.name; });

// A soundfont that passes the quick check at the open (its file begins as a
// soundfont does) but that the synthesizer cannot load.
struct LateFailure {
    const char* name;
    // How long the game waits after the open before it plays: the failure
    // comes either while the play waits for the synthesizer or before it.
    std::chrono::milliseconds beforePlay;
    // The handler plays again at once, on the thread that sent the end, as
    // the game's own loop would if it did not hand the end to its thread.
    bool restartsInHandler = false;
};

void PrintTo(const LateFailure& testCase, std::ostream* out) {
    *out << testCase.name;
}

class SoundfontThatCannotLoad : public ::testing::TestWithParam<LateFailure> {};

// The open succeeds; the play ends at once, the next Play raises the cause,
// and after that the player is closed: nothing is heard, nothing ends again.
TEST_P(SoundfontThatCannotLoad, EndsThePlayAndTheNextPlayRaisesTheCause) {
    ScratchAudio scratch;
    scratch.Write(MusicFile, SimplePiece({{9.0, 0.8}}, 10.5));
    const std::string broken = (scratch.Path() / "broken.sf2").string();
    scratch.Write(broken, {'R', 'I', 'F', 'F', 8, 0, 0, 0, 's', 'f', 'b', 'k', 0, 0, 0, 0});
    test::Notifications ended;
    {
        test::InPlaceMusic player({broken});
        player.SetOnNotify([&, count = ended.Callback()] {
            if (GetParam().restartsInHandler) player.Play();
            count();
        });
        player.Open(MusicFile);
        player.SetStartPosition(MusicLoopStartMs);
        std::this_thread::sleep_for(GetParam().beforePlay);
        player.Play();
        ASSERT_TRUE(ended.WaitFor(1, 5s));
        player.SetStartPosition(MusicLoopStartMs);
        try {
            player.Play();
            ADD_FAILURE() << "the play after the failure did not raise";
        } catch (const EMCIDeviceError& error) {
            EXPECT_EQ(error.what(), "Cannot open the music file g_3.mid: the soundfont " + broken +
                                        " cannot be loaded");
        }
        player.Play();
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(ended.Count(), 1);
    EXPECT_LT(test::Rms(scratch.Recording(), 0, 10 * test::Rate), 5.0);
}

INSTANTIATE_TEST_SUITE_P(When, SoundfontThatCannotLoad,
                         ::testing::Values(LateFailure{"PlayedAtOnce", 0ms},
                                           LateFailure{"PlayedAfterTheFailure", 300ms},
                                           LateFailure{"RestartedInTheHandler", 0ms, true}),
                         [](const auto& testCase) { return testCase.param.name; });

} // namespace
} // namespace fifteen
