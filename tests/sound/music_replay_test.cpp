// The music is rendered once: the first pass is kept, every later pass
// plays the same samples again, and the synthesizer is released. Nothing
// is heard before the first pass, so that what is heard is what is kept.
#include "sound/module/sound.h"
#include "support/fixtures.h"
#include "support/notifications.h"
#include "support/scratch_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace fifteen {
namespace {

using namespace std::chrono_literals;

// The frame count from `first` after which the recording repeats itself
// sample for sample for `length` frames, searched around `about` frames.
std::optional<std::size_t> RepeatAfter(const std::vector<std::int16_t>& samples, std::size_t first,
                                       std::size_t about, std::size_t slack) {
    for (std::size_t length = about - slack; length <= about + slack; ++length) {
        const std::size_t end = first + 2 * length;
        if (end * 2 > samples.size()) break;
        bool same = true;
        for (std::size_t i = first * 2; same && i < (first + length) * 2; ++i)
            same = samples[i] == samples[i + length * 2];
        if (same) return length;
    }
    return std::nullopt;
}

TEST(MusicReplay, TheSecondPassIsTheFirstAgainAndTheSynthesizerIsReleased) {
    test::ScratchAudio scratch(false);
    // A note that rings to the end of the pass: a pass rendered afresh would
    // begin with the last one's echo.
    constexpr double PassSeconds = 2.5;
    scratch.Write(MusicFile, test::SimplePiece({{9.0, 2.4}}, 9.0 + PassSeconds));
    test::Notifications ended;
    {
        MediaPlayer player;
        // As the game does, but without a gap: the next pass starts with the
        // block after the end.
        player.SetOnNotify([&, count = ended.Callback()] {
            count();
            player.SetStartPosition(MusicLoopStartMs);
            player.Play();
        });
        player.Open(MusicFile);
        player.SetStartPosition(MusicLoopStartMs);
        player.Play();
        ASSERT_TRUE(ended.WaitFor(2, 30s));
        // A play from the game's own thread frees what the audio thread let go.
        player.Play();
        EXPECT_EQ(RunningSynthesizers(), 0);
        ASSERT_TRUE(ended.WaitFor(3, 30s));
    }
    const auto recording = scratch.Recording();
    std::size_t first = 0;
    while (first < recording.size() && recording[first] == 0)
        ++first;
    first /= 2;
    const auto passFrames = static_cast<std::size_t>(PassSeconds * test::Rate);
    const auto length = RepeatAfter(recording, first, passFrames, 4096);
    ASSERT_TRUE(length.has_value()) << "no second pass equal to the first";
    EXPECT_GT(test::Rms(recording, first + *length, first + *length + test::Rate / 2), 200.0);
}

// A play that starts inside the kept pass while it is still being unpacked
// begins at that sample of it: read from the packed samples ahead of the
// unpacking, then from the unpacked ones once the unpacking has caught up.
TEST(MusicReplay, APlayFromInsideTheKeptPassStartsAtThatSampleOfIt) {
    test::ScratchAudio scratch(false);
    constexpr double PassSeconds = 12;
    constexpr int IntoPassMs = 6000;
    scratch.Write(MusicFile, test::SimplePiece({{9.0, 3.0}, {12.5, 2.3}, {14.9, 1.0}, {16.0, 4.5}},
                                               9.0 + PassSeconds));
    test::Notifications ended;
    {
        MediaPlayer player;
        int plays = 0;
        player.SetOnNotify([&, count = ended.Callback()] {
            count();
            if (++plays > 1) return;
            player.SetStartPosition(MusicLoopStartMs + IntoPassMs);
            player.Play();
        });
        player.Open(MusicFile);
        player.SetStartPosition(MusicLoopStartMs);
        player.Play();
        ASSERT_TRUE(ended.WaitFor(2, 60s));
    }
    const auto recording = scratch.Recording();
    std::size_t first = 0;
    while (first < recording.size() && recording[first] == 0)
        ++first;
    first /= 2;
    // Where the pass's samples from IntoPassMs on come again, searched from
    // where the first pass ends.
    const std::size_t from = first + IntoPassMs * test::Rate / 1000;
    const std::size_t stretch = 3 * test::Rate;
    ASSERT_GT(test::Rms(recording, from, from + 4096), 200.0) << "no note to find it by";
    const auto same = [&](std::size_t at, std::size_t frames) {
        return at * 2 + frames * 2 <= recording.size() &&
               std::equal(recording.begin() + static_cast<std::ptrdiff_t>(from * 2),
                          recording.begin() + static_cast<std::ptrdiff_t>((from + frames) * 2),
                          recording.begin() + static_cast<std::ptrdiff_t>(at * 2));
    };
    const auto passFrames = static_cast<std::size_t>(PassSeconds * test::Rate);
    std::optional<std::size_t> again;
    for (std::size_t at = first + passFrames - test::Rate;
         !again && at < first + passFrames + test::Rate; ++at)
        if (same(at, 4096)) again = at;
    ASSERT_TRUE(again.has_value()) << "the second play does not start at the pass's sample";
    EXPECT_TRUE(same(*again, stretch)) << "the second play strays from the pass";
}

TEST(MusicReplay, AnOpenMusicIsExactSilenceUntilItsFirstPlay) {
    // In real time: the recording is read while the output still writes it.
    test::ScratchAudio scratch;
    scratch.Write(MusicFile, test::SimplePiece({{9.0, 2.4}}, 11.5));
    test::Notifications ended;
    MediaPlayer player;
    player.SetOnNotify(ended.Callback());
    player.Open(MusicFile);
    // The recording begins when the music's start opens the output, and the
    // music is hooked to it right after: nearly all of these two seconds
    // went through the music's hook.
    ASSERT_TRUE(scratch.WaitForFrames(2 * test::Rate, 30s));
    const auto before = scratch.Recording();
    ASSERT_GE(test::Frames(before), std::size_t{2 * test::Rate});
    const auto heard = std::count_if(before.begin(), before.end(),
                                     [](std::int16_t sample) { return sample != 0; });
    EXPECT_EQ(heard, 0) << "samples heard before the first play";
    // The same output carries the pass once it is played.
    player.SetStartPosition(MusicLoopStartMs);
    player.Play();
    ASSERT_TRUE(ended.WaitFor(1, 30s));
    const auto after = scratch.Recording();
    const auto sound = std::find_if(after.begin() + static_cast<std::ptrdiff_t>(before.size()),
                                    after.end(), [](std::int16_t sample) { return sample != 0; });
    ASSERT_NE(sound, after.end()) << "the pass was not heard";
    const auto first = static_cast<std::size_t>(sound - after.begin()) / 2;
    EXPECT_GT(test::Rms(after, first, first + test::Rate / 2), 200.0);
}

} // namespace
} // namespace fifteen
