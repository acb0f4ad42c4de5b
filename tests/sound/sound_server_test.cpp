// The game's sound on a real sound server that restarts, as a desktop's does
// when a headset is plugged in, or hangs: PulseAudio run by the test itself,
// with one null sink whose monitor is recorded. After the restart the next
// cue, and the next pass of the music, must be heard again; a hung server
// may hold the game once, and is heard again once it answers.
#include "sound/module/audio_output.h"
#include "sound/module/wave_cues.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/scratch_audio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fifteen {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::optional<fs::path> InPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= folders.size();) {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const fs::path candidate = fs::path(folders.substr(from, to - from)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return std::nullopt;
}

// A child process with its output sent to `output` and its messages to
// `output`.log; ended with SIGTERM, and woken first should it be stopped.
class Child {
  public:
    Child(const fs::path& program, std::vector<std::string> args, const fs::path& output) {
        args.insert(args.begin(), program.string());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO,
                                         (output.string() + ".log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Signal(int signal) const {
        if (pid_ > 0) kill(pid_, signal);
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// PulseAudio with a null sink called "game", private to this test: its
// socket, cookie and client settings all live in the scratch folder, and no
// client may start a server of its own while this one is down.
class SoundServer {
  public:
    SoundServer(const fs::path& pulseaudio, const fs::path& dir)
        : pulseaudio_(pulseaudio), dir_(dir) {
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        fs::create_directories(dir_ / "home");
        std::ofstream(dir_ / "server.pa") << "load-module module-native-protocol-unix "
                                             "auth-anonymous=1\n"
                                             "load-module module-null-sink sink_name=game\n";
        std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", (dir_ / "client.conf").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    }
    ~SoundServer() { Thaw(); }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and returns once it takes connections.
    bool Start() {
        ++starts_;
        server_.emplace(pulseaudio_,
                        std::vector<std::string>{"-n", "-F", (dir_ / "server.pa").string(),
                                                 "--daemonize=no", "--exit-idle-time=-1"},
                        dir_ / ("server-" + std::to_string(starts_) + ".out"));
        for (int tries = 0; tries < 200 && server_->Running(); ++tries) {
            if (Answers()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    void Stop() { server_.reset(); }

    // SIGSTOP, as a server that hangs: its socket stays open, and nothing
    // answers on it until SIGCONT. A game that waits for it would hang the
    // test, so it is woken after `limit` whatever happens: the test then
    // fails on its times.
    void Freeze(std::chrono::seconds limit = 20s) {
        Thaw();
        server_->Signal(SIGSTOP);
        thawing_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            thawed_.wait_for(lock, limit, [&] { return thawWanted_; });
            thawWanted_ = false;
            server_->Signal(SIGCONT);
        });
    }
    void Thaw() {
        if (!thawing_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            thawWanted_ = true;
        }
        thawed_.notify_all();
        thawing_.join();
    }
    // What the server said, on its standard error.
    std::string Log() const {
        std::ifstream in(dir_ / ("server-" + std::to_string(starts_) + ".out.log"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    bool Answers() const {
        const fs::path socketPath = dir_ / "run" / "pulse" / "native";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }

    fs::path pulseaudio_;
    fs::path dir_;
    int starts_ = 0;
    std::optional<Child> server_;
    std::thread thawing_;
    std::mutex mutex_;
    std::condition_variable thawed_;
    bool thawWanted_ = false;
};

// What the sink plays, recorded from its monitor in the output's format.
class Recorder {
  public:
    Recorder(const fs::path& parec, const fs::path& file)
        : file_(file),
          parec_(parec,
                 {"-d", "game.monitor", "--raw", "--format=s16le",
                  "--rate=" + std::to_string(test::Rate), "--channels=2", "--latency-msec=20"},
                 file) {}

    // Waits until the recording keeps pace with the clock; what it holds
    // from then on is the recording. A sink that has just started renders
    // its first two seconds at once, and one woken from a hang the time it
    // hung, and only then follows the short latency this recorder asks for.
    bool Live() {
        constexpr std::uintmax_t tenthOfASecond = test::Rate / 10 * 4;
        std::uintmax_t last = 0;
        for (int tries = 0; tries < 50 && parec_.Running(); ++tries) {
            std::this_thread::sleep_for(200ms);
            std::error_code error;
            const std::uintmax_t size = fs::file_size(file_, error);
            if (!error && last > 0 && size >= last + tenthOfASecond) {
                from_ = static_cast<std::streamoff>(size / 4 * 4);
                return true;
            }
            if (!error) last = size;
        }
        return false;
    }
    std::vector<std::int16_t> Stop() {
        parec_.Stop();
        return SoFar();
    }
    // What has been recorded until now.
    std::vector<std::int16_t> SoFar() const {
        std::ifstream in(file_, std::ios::binary);
        in.seekg(from_);
        std::vector<std::int16_t> samples;
        std::int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            samples.push_back(sample);
        return samples;
    }

  private:
    fs::path file_;
    Child parec_;
    std::streamoff from_ = 0;
};

constexpr double CueFrequency = 1000.0;
constexpr double CueSeconds = 0.5;
constexpr std::size_t Window = test::Rate / 100; // whole cycles of the cue's tone

// An organ striking middle C every half second up to `seconds`: music that
// sounds without a break wherever a play starts in it.
std::vector<std::uint8_t> OrganPiece(double seconds) {
    const auto end = static_cast<std::uint32_t>(seconds * 960);
    test::MidiTrack tempo;
    tempo.Tempo(0, 500000);
    tempo.End(end);
    test::MidiTrack organ;
    organ.Event(0, {0xC0, 19});
    for (std::uint32_t tick = 0; tick + 480 <= end; tick += 480) {
        organ.Event(tick, {0x90, 60, 100});
        organ.Event(tick + 480, {0x80, 60, 0});
    }
    organ.End(end);
    return test::MidiFile(480, {tempo, organ});
}

struct Heard {
    std::size_t cueWindows = 0; // windows in which the cue's tone is loud
    // From the first window in which something besides the cue sounds: how
    // many windows follow, and in how many of them it sounds.
    std::size_t musicSpan = 0;
    std::size_t musicWindows = 0;

    // Music heard for `seconds` at least, and with no more than short gaps.
    bool MusicFor(double seconds) const {
        return static_cast<double>(musicSpan) >= seconds * 100 &&
               static_cast<double>(musicWindows) >= 0.9 * static_cast<double>(musicSpan);
    }
};

Heard Listen(const std::vector<std::int16_t>& recording) {
    Heard heard;
    for (std::size_t w = 0; (w + 1) * Window <= test::Frames(recording); ++w) {
        if (test::ToneLevel(recording, w * Window, (w + 1) * Window, CueFrequency) > 4000)
            ++heard.cueWindows;
        const bool music =
            test::RmsWithoutTone(recording, w * Window, (w + 1) * Window, CueFrequency) > 200;
        if (music) ++heard.musicWindows;
        if (music || heard.musicWindows > 0) ++heard.musicSpan;
    }
    return heard;
}

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << heard.cueWindows << " windows of cue, music in " << heard.musicWindows << " of "
               << heard.musicSpan << " windows from its first";
}

class SoundServerRestart : public testing::Test {
  protected:
    void SetUp() override {
        pulseaudio_ = InPath("pulseaudio");
        if (!pulseaudio_) GTEST_SKIP() << "pulseaudio is not installed";
        parec_ = InPath("parec");
        ASSERT_TRUE(parec_) << "parec (pulseaudio-utils) is not installed";
        server_.emplace(*pulseaudio_, scratch_.Path() / "pulse");
        ASSERT_TRUE(server_->Start()) << server_->Log();
    }

    std::unique_ptr<Recorder> Record(const char* name) {
        const fs::path file = scratch_.Path() / name;
        auto recorder = std::make_unique<Recorder>(*parec_, file);
        if (!recorder->Live()) {
            std::ifstream in(file.string() + ".log");
            const std::string said{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            ADD_FAILURE() << "the recording of " << name
                          << " does not keep pace; parec said: " << said
                          << "\nthe server said: " << server_->Log();
        }
        return recorder;
    }

    test::ScratchAudio scratch_;
    std::optional<fs::path> pulseaudio_;
    std::optional<fs::path> parec_;
    std::optional<SoundServer> server_;
};

TEST_F(SoundServerRestart, TheNextCueIsHeardAndTheMusicGoesOn) {
    scratch_.Write(MusicFile, OrganPiece(30));
    scratch_.Write(MoveCueFile, test::WaveFile(test::Tone(CueFrequency, CueSeconds)));
    // The recording runs first: the server then keeps the sink ready for
    // the game's stream, as a desktop's busy sink is.
    auto before = Record("before.raw");
    WaveCues cues;
    test::InPlaceMusic music;
    music.Open(MusicFile);
    music.SetTimeFormatMilliseconds();
    music.SetStartPosition(MusicLoopStartMs);
    music.Play();
    // The synthesizer starts on the player's own thread: the cue comes once
    // the music is heard.
    for (const auto until = std::chrono::steady_clock::now() + 30s;
         Listen(before->SoFar()).musicWindows < 30 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    cues.Play(Cue::Move);
    std::this_thread::sleep_for(500ms);
    const Heard first = Listen(before->Stop());
    EXPECT_GE(first.cueWindows, 40U) << first;
    EXPECT_TRUE(first.MusicFor(1.2)) << first;

    server_->Stop();
    // With the server gone a cue is silent, and holds the game no longer
    // than the cue would last.
    const auto start = std::chrono::steady_clock::now();
    cues.Play(Cue::Move);
    const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - start;
    EXPECT_LT(gone.count(), CueSeconds + 0.6);

    // The output that stood in meanwhile tries the server again only after
    // a pause, as a player's next click would come.
    std::this_thread::sleep_for(AudioOutput::RetryInterval);
    ASSERT_TRUE(server_->Start()) << server_->Log();
    auto after = Record("after.raw");
    cues.Play(Cue::Move);

    std::this_thread::sleep_for(1s);
    const Heard second = Listen(after->Stop());
    EXPECT_GE(second.cueWindows, 40U) << second;
    // The music comes back with the cue's reopen and sounds on after it.
    EXPECT_TRUE(second.MusicFor(1.2)) << second;
}

// Cues played from two threads, and the output opened from a third every
// two milliseconds, while the server is killed and started again: the cues'
// chunks are loaded, played and freed between the output's opens and closes
// (a ThreadSanitizer build tells), and once the server stays the next cue is
// heard.
TEST_F(SoundServerRestart, CuesFromTwoThreadsAndReopensOutlastRestarts) {
    scratch_.Write(MoveCueFile, test::WaveFile(test::Tone(CueFrequency, CueSeconds)));
    scratch_.Write(NoMoveCueFile, test::WaveFile(test::Tone(CueFrequency, 0.05)));
    std::atomic<bool> stop = false;
    const auto clicking = [&stop](Cue cue) {
        WaveCues cues;
        while (!stop) {
            cues.Play(cue);
            std::this_thread::sleep_for(1ms);
        }
    };
    std::thread moves(clicking, Cue::Move);
    std::thread noMoves(clicking, Cue::NoMove);
    std::thread opening([&stop] {
        const auto output = AudioOutput::Shared();
        while (!stop) {
            output->Open();
            std::this_thread::sleep_for(2ms);
        }
    });
    bool started = true;
    for (int restart = 0; restart < 4 && started; ++restart) {
        std::this_thread::sleep_for(500ms);
        server_->Stop();
        std::this_thread::sleep_for(200ms);
        started = server_->Start();
    }
    stop = true;
    moves.join();
    noMoves.join();
    opening.join();
    ASSERT_TRUE(started) << server_->Log();

    std::this_thread::sleep_for(AudioOutput::RetryInterval);
    auto after = Record("after.raw");
    WaveCues cues;
    cues.Play(Cue::Move);
    std::this_thread::sleep_for(500ms);
    const Heard heard = Listen(after->Stop());
    EXPECT_GE(heard.cueWindows, 40U) << heard;
}

double SecondsOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A server that hangs, as one stopped with SIGSTOP: its socket stays open
// and nothing answers on it. It may hang while the game plays, in the middle
// of a cue, or be hung already when the game first opens its output.
enum class Stall { WhilePlaying, DuringACue, BeforeTheFirstCue };

const char* NameOf(Stall stall) {
    switch (stall) {
    case Stall::WhilePlaying:
        return "WhilePlaying";
    case Stall::DuringACue:
        return "DuringACue";
    case Stall::BeforeTheFirstCue:
        return "BeforeTheFirstCue";
    }
    return "?";
}

void PrintTo(Stall stall, std::ostream* out) {
    *out << NameOf(stall);
}

constexpr double LongCueSeconds = 3.0;

class StalledServer : public SoundServerRestart, public testing::WithParamInterface<Stall> {};

TEST_P(StalledServer, IsGivenUpOnceAndHeardAgainOnceItAnswers) {
    scratch_.Write(MusicFile, OrganPiece(30));
    scratch_.Write(MoveCueFile, test::WaveFile(test::Tone(CueFrequency, CueSeconds)));
    scratch_.Write(WinCueFile, test::WaveFile(test::Tone(CueFrequency, LongCueSeconds)));
    std::optional<WaveCues> cues;
    test::InPlaceMusic music;
    const auto playMusic = [&] {
        cues.emplace();
        music.Open(MusicFile);
        music.SetStartPosition(MusicLoopStartMs);
        music.Play();
    };
    if (GetParam() == Stall::BeforeTheFirstCue) {
        server_->Freeze();
        playMusic();
    } else {
        auto before = Record("before.raw");
        playMusic();
        cues->Play(Cue::Move);
        const Heard heard = Listen(before->Stop());
        ASSERT_GE(heard.cueWindows, 40U) << heard;
    }

    // The first cue gives up on the output, also one that the output stops
    // taking halfway; the next ones do not wait for it again, however long
    // it stays stalled.
    if (GetParam() == Stall::DuringACue) {
        std::thread freezing([&] {
            std::this_thread::sleep_for(500ms);
            server_->Freeze();
        });
        const double played = SecondsOf([&] { cues->Play(Cue::Win); });
        freezing.join();
        EXPECT_LT(played, LongCueSeconds + 1.0);
    } else {
        if (GetParam() == Stall::WhilePlaying) server_->Freeze();
        const std::chrono::duration<double> giveUp = AudioOutput::StartLimit + 500ms;
        EXPECT_LT(SecondsOf([&] { cues->Play(Cue::Move); }), giveUp.count());
    }
    for (int click = 0; click < 4; ++click) {
        EXPECT_LT(SecondsOf([&] { cues->Play(Cue::Move); }), CueSeconds + 0.3) << "click " << click;
        std::this_thread::sleep_for(300ms);
    }

    // Tried again in the background, the output is back as soon as the
    // server answers: the cue right after is heard, and the music with it.
    server_->Thaw();
    auto after = Record("after.raw");
    cues->Play(Cue::Move);
    std::this_thread::sleep_for(1s);
    const Heard heard = Listen(after->Stop());
    EXPECT_GE(heard.cueWindows, 40U) << heard;
    EXPECT_TRUE(heard.MusicFor(1.2)) << heard;
}

INSTANTIATE_TEST_SUITE_P(Server, StalledServer,
                         testing::Values(Stall::WhilePlaying, Stall::DuringACue,
                                         Stall::BeforeTheFirstCue),
                         [](const testing::TestParamInfo<Stall>& row) {
                             return NameOf(row.param);
                         });

// The game ends while the server hangs: the players let go of the output
// without waiting for it, and it is closed once the server answers, in time
// for the next output to open. A cue has given up on it already, or none has
// been played since the server stopped and the close finds it out.
class EndingOnAStalledServer : public SoundServerRestart,
                               public testing::WithParamInterface<bool> {};

TEST_P(EndingOnAStalledServer, DoesNotWaitForIt) {
    const bool cueGaveUp = GetParam();
    scratch_.Write(MusicFile, OrganPiece(30));
    scratch_.Write(MoveCueFile, test::WaveFile(test::Tone(CueFrequency, CueSeconds)));
    auto cues = std::make_unique<WaveCues>();
    auto music = std::make_unique<test::InPlaceMusic>();
    music->Open(MusicFile);
    music->Play();
    cues->Play(Cue::Move);
    server_->Freeze();
    if (cueGaveUp) cues->Play(Cue::Move);
    const std::chrono::duration<double> limit = cueGaveUp ? 500ms : AudioOutput::StartLimit + 500ms;
    EXPECT_LT(SecondsOf([&] {
                  music.reset();
                  cues.reset();
              }),
              limit.count());

    server_->Thaw();
    auto after = Record("after.raw");
    WaveCues next;
    // The new output opens once the old one's close is done. A machine
    // under load may take longer than an open is waited for: a later click
    // is then heard, as long as the old output does not stay in the way.
    for (int click = 0; click < 3 && Listen(after->SoFar()).cueWindows < 40; ++click) {
        next.Play(Cue::Move);
        std::this_thread::sleep_for(AudioOutput::RetryInterval);
    }
    const Heard heard = Listen(after->Stop());
    EXPECT_GE(heard.cueWindows, 40U) << heard;
}

INSTANTIATE_TEST_SUITE_P(Server, EndingOnAStalledServer, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "AfterACueGaveUp" : "WithNoCueSinceItStopped";
                         });

// With the cues off the game plays nothing but the music: its next pass
// reopens the output, started from the game's thread as the window does.
TEST_F(SoundServerRestart, TheMusicAloneComesBackAtItsNextPass) {
    // Passes of one and a half seconds, held all through.
    scratch_.Write(MusicFile, OrganPiece(10.5));
    std::mutex mutex;
    std::condition_variable ended;
    int ends = 0;
    test::InPlaceMusic music;
    music.SetOnNotify([&] {
        {
            std::lock_guard lock(mutex);
            ++ends;
        }
        ended.notify_all();
    });
    music.Open(MusicFile);
    music.SetStartPosition(MusicLoopStartMs);
    music.Play();
    // The game's thread: every end starts the next pass from 9000 ms.
    int handled = 0;
    const auto passes = [&](int count) {
        for (int pass = 0; pass < count; ++pass) {
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, 5s, [&] { return ends > handled; })) return false;
            ++handled;
            lock.unlock();
            music.SetStartPosition(MusicLoopStartMs);
            music.Play();
        }
        return true;
    };

    server_->Stop();
    ASSERT_TRUE(passes(1)) << "the music goes on ending while the server is gone";
    ASSERT_TRUE(server_->Start()) << server_->Log();
    auto after = Record("after.raw");
    ASSERT_TRUE(passes(2));
    const Heard heard = Listen(after->Stop());
    EXPECT_TRUE(heard.MusicFor(1.2)) << heard;
}

} // namespace
} // namespace fifteen
