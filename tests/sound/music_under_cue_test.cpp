#include "sound/module/wave_cues.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/scratch_audio.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace fifteen {
namespace {

using namespace std::chrono_literals;

// An organ holding middle C from the start for four seconds: music that
// sounds without a break, so any gap in it shows.
std::vector<std::uint8_t> HeldOrgan() {
    test::MidiTrack tempo;
    tempo.Tempo(0, 500000);
    tempo.End(4800);
    test::MidiTrack organ;
    organ.Event(0, {0xC0, 19});
    organ.Event(0, {0x90, 60, 100});
    organ.Event(3840, {0x80, 60, 0});
    organ.End(4800);
    return test::MidiFile(480, {tempo, organ});
}

constexpr double CueFrequency = 1000.0;
constexpr double CueSeconds = 1.0;
// Ten milliseconds hold whole cycles of the cue's tone, so it can be taken
// out of each window exactly, leaving the music.
constexpr std::size_t Window = test::Rate / 100;

struct Span {
    std::size_t first = 0;
    std::size_t end = 0;
};

// The windows in which the cue's tone sounds at over half its level of 8000.
std::optional<Span> CueWindows(const std::vector<std::int16_t>& recording) {
    std::optional<Span> span;
    for (std::size_t w = 0; (w + 1) * Window <= test::Frames(recording); ++w) {
        if (test::ToneLevel(recording, w * Window, (w + 1) * Window, CueFrequency) < 4000) continue;
        if (!span) span = Span{w, w};
        span->end = w + 1;
    }
    return span;
}

// A cue holds the game while the music plays on under it: the cue is heard
// whole, and beside it the music sounds before, throughout and after it.
TEST(MusicUnderCue, GoesOnSoundingWhileTheCueHoldsTheGame) {
    test::ScratchAudio scratch;
    scratch.Write(MusicFile, HeldOrgan());
    scratch.Write(MoveCueFile, test::WaveFile(test::Tone(CueFrequency, CueSeconds)));
    std::chrono::duration<double> cueCall{};
    {
        WaveCues cues;
        test::InPlaceMusic music;
        music.Open(MusicFile);
        music.SetTimeFormatMilliseconds();
        music.SetStartPosition(0);
        music.Play();
        ASSERT_TRUE(scratch.WaitForFrames(test::Rate / 2)) << "the music never played";
        const auto start = std::chrono::steady_clock::now();
        cues.Play(Cue::Move);
        cueCall = std::chrono::steady_clock::now() - start;
        std::this_thread::sleep_for(600ms);
    }
    EXPECT_GE(cueCall.count(), CueSeconds);

    const auto recording = scratch.Recording();
    const auto cue = CueWindows(recording);
    ASSERT_TRUE(cue) << "the cue is not in the recording";
    EXPECT_NEAR(static_cast<double>(cue->end - cue->first) / 100, CueSeconds, 0.03);
    // The music's attack takes the first windows; the cue comes after it.
    constexpr std::size_t musicSounds = 10;
    const std::size_t musicChecked = cue->end + 30;
    ASSERT_GT(cue->first, musicSounds + 10);
    ASSERT_GE(test::Frames(recording), musicChecked * Window);
    for (std::size_t w = musicSounds; w < musicChecked; ++w) {
        const double music =
            test::RmsWithoutTone(recording, w * Window, (w + 1) * Window, CueFrequency);
        ASSERT_GT(music, 200.0) << "no music at " << w * 10 << " ms";
    }
}

} // namespace
} // namespace fifteen
