// The music is rendered once: the first pass is kept, every later pass
// plays the same samples again, and the synthesizer is released. Nothing
// is heard before the first pass, so that what is heard is what is kept.
#include "row_name.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/notifications.h"
#include "support/scratch_audio.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <ostream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own count of their heap (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fifteen {
namespace {

using namespace std::chrono_literals;

// The first frame in [from, to) from which the recording plays the `frames`
// frames from `first` on again, sample for sample.
std::optional<std::size_t> PlayedAgain(const std::vector<std::int16_t>& samples, std::size_t first,
                                       std::size_t frames, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to && (at + frames) * 2 <= samples.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; same && i < frames * 2; ++i)
            same = samples[first * 2 + i] == samples[at * 2 + i];
        if (same) return at;
    }
    return std::nullopt;
}

// The second play begins a block after the first pass's end, or a moment
// later when the keeper was held up as the pass was kept: the blocks that
// waited for it are silent.
constexpr std::size_t SecondPlayWithin = 2 * test::Rate;

// The heap handed out, in bytes. A sanitizer hands it out from an allocator
// of its own, which mallinfo2 does not see, and counts it itself.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct PassCase {
    const char* what;
    // The last note rings to the end of the pass: a pass rendered afresh
    // would begin with the last one's echo.
    std::vector<test::TestNote> notes;
    double passSeconds;
};

void PrintTo(const PassCase& c, std::ostream* out) {
    *out << c.what;
}

class KeptPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(KeptPass, TheSecondPassIsTheFirstAgainAndTheSynthesizerIsReleased) {
    test::ScratchAudio scratch(false);
    const double PassSeconds = GetParam().passSeconds;
    scratch.Write(MusicFile, test::SimplePiece(GetParam().notes, 9.0 + PassSeconds));
    test::Notifications ended;
    const std::size_t unopened = HeapInUse();
    // Read on the start thread, which made the synthesizer: a sanitizer's
    // count misses, for a moment, what a thread that is ending handed out.
    std::promise<std::size_t> startedHeap;
    {
        test::InPlaceMusic player(DefaultSoundfonts(), [&] { startedHeap.set_value(HeapInUse()); });
        // As the game does, but without a gap: the next pass starts with the
        // block after the end.
        player.SetOnNotify([&, count = ended.Callback()] {
            count();
            player.SetStartPosition(MusicLoopStartMs);
            player.Play();
        });
        player.Open(MusicFile);
        auto startedRead = startedHeap.get_future();
        ASSERT_EQ(startedRead.wait_for(30s), std::future_status::ready);
        const std::size_t started = startedRead.get();
        player.SetStartPosition(MusicLoopStartMs);
        player.Play();
        ASSERT_TRUE(ended.WaitFor(2, 30s));
        const std::size_t replaying = HeapInUse();
        // The synthesizer with its soundfont is most of what the music
        // took; the kept pass is a fraction of it.
        EXPECT_LT(replaying - unopened, (started - unopened) * 2 / 3)
            << "the synthesizer was not released: " << unopened << " bytes before the open, "
            << started << " once started, " << replaying << " while the kept pass plays";
        ASSERT_TRUE(ended.WaitFor(3, 30s));
    }
    const auto recording = scratch.Recording();
    std::size_t first = 0;
    while (first < recording.size() && recording[first] == 0)
        ++first;
    first /= 2;
    // All of the pass but the last block, which may end it a little later.
    const auto passFrames = static_cast<std::size_t>(PassSeconds * test::Rate) - 4096;
    const auto again = PlayedAgain(recording, first, passFrames, first + passFrames,
                                   first + passFrames + 4096 + SecondPlayWithin);
    ASSERT_TRUE(again.has_value()) << "no second pass equal to the first";
    EXPECT_GT(test::Rms(recording, *again, *again + test::Rate / 2), 200.0);
}

INSTANTIATE_TEST_SUITE_P(Pieces, KeptPass,
                         ::testing::Values(PassCase{"a pass of a few seconds", {{9.0, 2.4}}, 2.5},
                                           PassCase{"a pass of two and a half minutes",
                                                    {{9.0, 0.5}, {156.5, 2.4}},
                                                    150}),
                         test::RowNameFromWhat());

// A play that starts inside the kept pass begins at that sample of it, in
// the middle of an encoded block, and goes on through the blocks after it.
TEST(MusicReplay, APlayFromInsideTheKeptPassStartsAtThatSampleOfIt) {
    test::ScratchAudio scratch(false);
    constexpr double PassSeconds = 12;
    constexpr int IntoPassMs = 6000;
    scratch.Write(MusicFile, test::SimplePiece({{9.0, 3.0}, {12.5, 2.3}, {14.9, 1.0}, {16.0, 4.5}},
                                               9.0 + PassSeconds));
    test::Notifications ended;
    {
        test::InPlaceMusic player;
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
         !again && at < first + passFrames + SecondPlayWithin; ++at)
        if (same(at, 4096)) again = at;
    ASSERT_TRUE(again.has_value()) << "the second play does not start at the pass's sample";
    EXPECT_TRUE(same(*again, stretch)) << "the second play strays from the pass";
    // Nor does it begin earlier in the pass: the frame before is the first
    // pass's last one, not the pass's frame before that sample.
    EXPECT_FALSE(std::equal(recording.begin() + static_cast<std::ptrdiff_t>((from - 1) * 2),
                            recording.begin() + static_cast<std::ptrdiff_t>(from * 2),
                            recording.begin() + static_cast<std::ptrdiff_t>((*again - 1) * 2)))
        << "the second play starts before the pass's sample";
}

TEST(MusicReplay, AnOpenMusicIsExactSilenceUntilItsFirstPlay) {
    // In real time: the recording is read while the output still writes it.
    test::ScratchAudio scratch;
    scratch.Write(MusicFile, test::SimplePiece({{9.0, 2.4}}, 11.5));
    test::Notifications ended;
    test::InPlaceMusic player;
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
