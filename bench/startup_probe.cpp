// Starts a program under an X server and reports when its window comes up.
//
//   startup_probe [--rss-after MS | --rss-at MS] [--idle MS] [--audio-file PATH]
//                 [--steady MS] -- PROGRAM [ARGS...]
//
// Prints one line of key=value pairs, times in milliseconds from the fork:
//   map_ms    the first MapNotify of a top-level window of the program
//   paint_ms  the first damage (drawing) on that window after it was mapped
//   rss_kb    the program's resident set size MS milliseconds after the map
//             (--rss-after), or after the fork (--rss-at)
//   pss_kb    its proportional set size, read at the same moment
//   idle_cpu_ms  CPU time (user + system) the program used over the next MS
//                milliseconds, starting when rss_kb was read
//   sound_ms  the first audible sample in PATH, the file SDL's disk driver
//             writes the program's output to: the moment the block holding
//             it reached the file, plus the sample's place in the block
//   map_to_sound_ms  sound_ms - map_ms
//   steady_rss_kb, peak_rss_kb  resident set size MS milliseconds after the
//             map (--steady), and its peak until then
//   steady_ticks  CPU clock ticks (user + system) the program used over the
//             10 s from then
//   steady_wakeups  context switches a second of all the program's threads
//             over those 10 s: each is a thread waking up (or preempted)
// Then the program is stopped with SIGTERM. Watching the root window for
// MapNotify sees the map as it happens; polling for the window would not.
#include "sound/module/audio_output.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The proportional set size: each shared page counted in part, by the
// number of processes that map it.
long ProportionalKb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
    return -1;
}

// utime + stime of the process, in milliseconds.
double CpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    const char* p = text.c_str() + close + 2;
    unsigned long utime = 0, stime = 0;
    // Fields after the command: state is field 3; utime and stime are 14 and 15.
    for (int field = 3; field < 14; ++field)
        p = std::strchr(p, ' ') + 1;
    std::sscanf(p, "%lu %lu", &utime, &stime);
    return 1000.0 * double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Watches the file SDL's disk driver writes, a block at a time and at the
// pace of a real device, for the first sample at or above -60 dBFS: quieter
// than any note, louder than the synthesizer's rounding.
class SoundWatch {
  public:
    SoundWatch(std::string path, Clock::time_point t0)
        : path_(std::move(path)), t0_(t0), thread_([this] { Watch(); }) {}
    ~SoundWatch() {
        stop_ = true;
        thread_.join();
    }
    // Milliseconds from t0, or -1 while nothing audible has come.
    double FirstMs() const { return firstMs_; }

  private:
    static constexpr int Threshold = 33;
    static constexpr double BytesPerMs =
        fifteen::AudioOutput::Rate * fifteen::AudioOutput::BytesPerFrame / 1000.0;

    void Watch() {
        std::FILE* file = nullptr;
        std::vector<std::int16_t> block(fifteen::AudioOutput::Rate);
        long offset = 0;
        while (!stop_ && firstMs_ < 0) {
            if (!file) file = std::fopen(path_.c_str(), "rb");
            const std::size_t read =
                file ? std::fread(block.data(), sizeof(std::int16_t), block.size(), file) : 0;
            const double seen = MsSince(t0_);
            for (std::size_t i = 0; i < read && firstMs_ < 0; ++i)
                if (std::abs(block[i]) >= Threshold)
                    firstMs_ = seen + (double(i) * sizeof(std::int16_t)) / BytesPerMs;
            offset += long(read * sizeof(std::int16_t));
            if (file && read < block.size()) {
                std::clearerr(file);
                std::fseek(file, offset, SEEK_SET);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        if (file) std::fclose(file);
    }

    std::string path_;
    Clock::time_point t0_;
    std::atomic<bool> stop_ = false;
    std::atomic<double> firstMs_ = -1;
    std::thread thread_;
};

long StatusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

long CpuTicks(pid_t pid) {
    return std::lround(CpuMs(pid) * double(sysconf(_SC_CLK_TCK)) / 1000.0);
}

// Voluntary and involuntary context switches of every thread of `pid`.
long ContextSwitches(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::atol(line.c_str() + line.find(':') + 1);
    }
    return total;
}

bool WaitEvent(Display* display, XEvent& event, double timeoutMs) {
    while (!XPending(display)) {
        int fd = ConnectionNumber(display);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{long(timeoutMs / 1000), long(std::fmod(timeoutMs, 1000.0) * 1000)};
        if (select(fd + 1, &fds, nullptr, nullptr, &tv) <= 0) return false;
    }
    XNextEvent(display, &event);
    return true;
}

// Watching a window for drawing fails when it takes none (Qt's input-only
// helper windows: BadMatch) or is already gone (BadWindow). Such a window is
// of no interest; every other error still ends the probe.
int damageRequest = 0;
int (*defaultErrorHandler)(Display*, XErrorEvent*) = nullptr;
int IgnoreUnwatchable(Display* display, XErrorEvent* error) {
    if (error->request_code == damageRequest) return 0;
    return defaultErrorHandler(display, error);
}

} // namespace

int main(int argc, char** argv) {
    long rssAfter = 0, rssAt = 0, idleMs = 0, steadyAfter = 0;
    const char* audioFile = nullptr;
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        if (!std::strcmp(argv[first], "--rss-after") && first + 1 < argc)
            rssAfter = std::atol(argv[++first]);
        else if (!std::strcmp(argv[first], "--rss-at") && first + 1 < argc)
            rssAt = std::atol(argv[++first]);
        else if (!std::strcmp(argv[first], "--idle") && first + 1 < argc)
            idleMs = std::atol(argv[++first]);
        else if (!std::strcmp(argv[first], "--audio-file") && first + 1 < argc)
            audioFile = argv[++first];
        else if (!std::strcmp(argv[first], "--steady") && first + 1 < argc)
            steadyAfter = std::atol(argv[++first]);
    }
    if (first + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: %s [--rss-after MS | --rss-at MS] [--idle MS] [--audio-file PATH] "
                     "[--steady MS] "
                     "-- PROGRAM [ARGS...]\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    int firstEvent = 0, firstError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
        !XQueryExtension(display, "DAMAGE", &damageRequest, &firstEvent, &firstError)) {
        std::fprintf(stderr, "startup_probe: the X server has no DAMAGE extension\n");
        return 2;
    }
    defaultErrorHandler = XSetErrorHandler(IgnoreUnwatchable);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    if (audioFile) std::remove(audioFile);
    const auto t0 = Clock::now();
    std::optional<SoundWatch> sound;
    if (audioFile) sound.emplace(audioFile, t0);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[first + 1], argv + first + 1);
        _exit(127);
    }

    double mapMs = -1, paintMs = -1;
    Window mapped = 0;
    std::set<Window> created;
    XEvent event;
    while (paintMs < 0 && WaitEvent(display, event, 20000)) {
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Watch drawing from creation on, so no early paint is missed.
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            created.insert(event.xcreatewindow.window);
        } else if (event.type == MapNotify && !mapped && created.count(event.xmap.window)) {
            mapped = event.xmap.window;
            mapMs = MsSince(t0);
        } else if (event.type == damageEvent + XDamageNotify && mapped &&
                   reinterpret_cast<XDamageNotifyEvent&>(event).drawable == mapped) {
            paintMs = MsSince(t0);
        }
    }

    long rssKb = -1, pssKb = -1;
    double idleCpuMs = -1;
    if (mapMs >= 0 && (rssAfter > 0 || rssAt > 0)) {
        std::this_thread::sleep_until(rssAt > 0
                                          ? t0 + std::chrono::milliseconds(rssAt)
                                          : t0 + std::chrono::microseconds(long(mapMs * 1000)) +
                                                std::chrono::milliseconds(rssAfter));
        rssKb = ResidentKb(pid);
        pssKb = ProportionalKb(pid);
    }
    if (mapMs >= 0 && idleMs > 0) {
        double before = CpuMs(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        idleCpuMs = CpuMs(pid) - before;
    }
    long steadyRss = -1, peakRss = -1, steadyTicks = -1;
    double wakeups = -1;
    if (mapMs >= 0 && steadyAfter > 0) {
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(long(mapMs * 1000)) +
                                      std::chrono::milliseconds(steadyAfter));
        steadyRss = StatusKb(pid, "VmRSS");
        peakRss = StatusKb(pid, "VmHWM");
        const long ticks = CpuTicks(pid);
        const long switches = ContextSwitches(pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        steadyTicks = CpuTicks(pid) - ticks;
        wakeups = double(ContextSwitches(pid) - switches) / 10.0;
    }
    double soundMs = -1;
    if (sound) {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (sound->FirstMs() < 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        soundMs = sound->FirstMs();
        sound.reset();
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("map_ms=%.1f paint_ms=%.1f rss_kb=%ld pss_kb=%ld idle_cpu_ms=%.0f", mapMs, paintMs,
                rssKb, pssKb, idleCpuMs);
    if (soundMs >= 0 && mapMs >= 0)
        std::printf(" sound_ms=%.1f map_to_sound_ms=%.1f", soundMs, soundMs - mapMs);
    if (steadyTicks >= 0)
        std::printf(" steady_rss_kb=%ld peak_rss_kb=%ld steady_ticks=%ld steady_wakeups=%.1f",
                    steadyRss, peakRss, steadyTicks, wakeups);
    std::printf("\n");
    XCloseDisplay(display);
    return mapMs >= 0 ? 0 : 1;
}
