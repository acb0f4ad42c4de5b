// The music file is read once a start: the program's stand-in checks it and
// hands the checked bytes to the sound module, which plays them as they are.
#include "scratch_dir.h"
#include "sound/program/module_players.h"
#include "sound/program/sound_files.h"
#include "support/fixtures.h"
#include "support/notifications.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fifteen {
namespace {

using namespace std::chrono_literals;

// How often `path` was opened since the watch began, as the kernel saw it.
class OpenCount {
  public:
    explicit OpenCount(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, path.c_str(), IN_OPEN);
    }
    ~OpenCount() {
        if (fd_ >= 0) close(fd_);
    }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;

    bool Watching() const { return fd_ >= 0; }
    int Opens() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0) ++opens_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens_;
    }

  private:
    int fd_;
    int opens_ = 0;
};

TEST(MusicReadOnce, TheStandInChecksTheFileAndTheModulePlaysTheCheckedBytes) {
    test::ScratchWorkingDir folder;
    // Shorter than 9 s: played whole, and ended a second later.
    folder.Write(MusicFile, test::SimplePiece({{0.0, 0.3}}, 0.5));
    OpenCount opens(MusicFile);
    ASSERT_TRUE(opens.Watching());
    test::Notifications ended;
    {
        SoundPlayers players = ModulePlayers(FIFTEEN_MODULE_DIR);
        players.music->SetOnNotify(ended.Callback());
        players.music->Open(MusicFile);
        players.music->SetTimeFormatMilliseconds();
        players.music->SetStartPosition(MusicLoopStartMs);
        players.music->Play();
        // The module has loaded, started and played the piece to its end.
        ASSERT_TRUE(ended.WaitFor(1, 30s));
        EXPECT_NO_THROW(players.music->Play());
    }
    EXPECT_EQ(opens.Opens(), 1);
}

} // namespace
} // namespace fifteen
