// Whatever a start of the music raises, and whatever the cues meet, comes to
// the game as the failures it already knows: the music's device error in
// its box, and a silent cue. Nothing else leaves the player's thread or the
// sound module, so nothing ends the game.
#include "row_name.h"
#include "scratch_dir.h"
#include "sound/program/deferred_start_music.h"
#include "sound/program/module_players.h"
#include "sound/program/sound_files.h"
#include "support/fixtures.h"
#include "support/notifications.h"
#include "support/soundfont_file.h"
#include "unprivileged.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <sys/resource.h>

namespace fifteen {
namespace {

using namespace std::chrono_literals;

const std::string Cannot = std::string("Cannot open the music file ") + MusicFile + ": ";

struct RaiseCase {
    const char* what;
    std::function<void()> raise;
    std::string shown;
};

void PrintTo(const RaiseCase& c, std::ostream* out) {
    *out << c.what;
}

class StartThatRaises : public testing::TestWithParam<RaiseCase> {};

TEST_P(StartThatRaises, EndsThePlayAndTheNextPlayRaisesTheDeviceError) {
    test::ScratchWorkingDir folder;
    folder.Write(MusicFile, test::SimplePiece({{0.0, 0.5}}, 0.6));
    const std::string font =
        folder.Write("font.sf2", test::SoundfontFile(test::ExampleSoundfont()));
    test::Notifications ended;
    DeferredStartMusic music({font},
                             [](const std::stop_token&, CheckedMusic,
                                const PlayEnded&) -> std::unique_ptr<StartedMusic> {
                                 GetParam().raise();
                                 return nullptr;
                             });
    music.SetOnNotify(ended.Callback());
    music.Open(MusicFile);
    music.Play();
    ASSERT_TRUE(ended.WaitFor(1, 5s));
    try {
        music.Play();
        ADD_FAILURE() << "the play after the failure did not raise";
    } catch (const EMCIDeviceError& error) {
        EXPECT_EQ(error.what(), GetParam().shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Raised, StartThatRaises,
    testing::Values(
        RaiseCase{"memory that ran out", [] { throw std::bad_alloc(); },
                  Cannot + "there is not enough memory to start it"},
        RaiseCase{"a standard exception", [] { throw std::runtime_error("no threads left"); },
                  Cannot + "it cannot start (no threads left)"},
        RaiseCase{"something that is no exception", [] { throw 7; }, Cannot + "it cannot start"}),
    test::RowNameFromWhat());

// No thread can be made: not the music's start thread, not the output's
// thread in the module. Run as an ordinary user, for whom the limit holds.
// The child's status says which step went wrong.
TEST(NoThreadsLeft, TheMusicFailsInItsBoxAndTheCuesAreSilent) {
    test::ScratchWorkingDir folder;
    folder.Write(MusicFile, test::SimplePiece({{0.0, 0.5}}, 0.6));
    const std::string font =
        folder.Write("font.sf2", test::SoundfontFile(test::ExampleSoundfont()));
    const auto noThreads = [] {
        const rlimit none = {0, 0};
        return setrlimit(RLIMIT_NPROC, &none) == 0;
    };
    const auto raised = [](MusicPlayer& music) -> std::string {
        try {
            music.Play();
        } catch (const EMCIDeviceError& error) {
            return error.what();
        }
        return "";
    };
    const int status = test::RunUnprivileged([&] {
        // The synthesizer's OpenMP, which the module brings, ends the process
        // when it cannot make its threads; with one thread it makes none.
        setenv("OMP_NUM_THREADS", "1", 1);
        // The module's start: the starter thread is made, then the limit
        // holds before the module starts the output's thread.
        HoldSoundModule();
        SoundPlayers players = ModulePlayers(FIFTEEN_SOUND_MODULE_DIR, {font});
        test::Notifications ended;
        players.music->SetOnNotify(ended.Callback());
        players.music->Open(MusicFile);
        players.music->Play();
        if (!noThreads()) return 10;
        ReleaseSoundModule();
        if (!ended.WaitFor(1, 10s)) return 11;
        // Which of the module's threads is the first that cannot be made
        // (the output's, or one of the synthesizer's) depends on how far the
        // start has come, so only the box is certain, not its cause.
        if (!raised(*players.music).starts_with(Cannot)) return 12;
        // The program's own start thread.
        try {
            players.music->Open(MusicFile);
            return 13;
        } catch (const EMCIDeviceError& error) {
            if (!std::string(error.what()).starts_with(Cannot + "it cannot start (")) return 14;
        }
        players.cues->Play(Cue::Move);
        return 0;
    });
    if (status == test::CouldNotDropRoot) GTEST_SKIP() << "root could not be given up";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace fifteen
