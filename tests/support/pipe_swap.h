// A name that turns from a regular file into a named pipe and back, over and
// over, as fast as the system renames, on a thread of its own. A reader that
// checks the name and then opens it again soon finds a pipe where it saw a
// file, and an open of a pipe that waits for a writer would wait for ever:
// the reader reports each read it finishes (Finished), and when none comes
// for StuckAfter, the swapping stops with the file back in place and the
// stuck reader is freed by a writer, so that the test fails instead of
// hanging.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fifteen::test {

class PipeSwap {
  public:
    static constexpr std::chrono::seconds StuckAfter{10};

    // `name` holds `bytes` when it is the file; the file and the pipe keep
    // names of their own beside it, which the swaps link to `name`.
    PipeSwap(std::filesystem::path name, std::string_view bytes)
        : name_(std::move(name)), file_(name_.string() + ".file"), pipe_(name_.string() + ".pipe"),
          spare_(name_.string() + ".next") {
        std::ofstream(file_, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (::mkfifo(pipe_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        Put(file_);
        thread_ = std::thread([this] { Swap(); });
    }
    ~PipeSwap() { Stop(); }
    PipeSwap(const PipeSwap&) = delete;
    PipeSwap& operator=(const PipeSwap&) = delete;

    // The reader has finished one more read of the name.
    void Finished() { ++reads_; }
    // True once a reader was found stuck; the reader should end then.
    bool Stuck() const { return stuck_; }
    // How often the pipe was in the name's place.
    long PipeTurns() const { return pipeTurns_; }

    // Ends the swapping, the file in the name's place.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    // Puts `what` in the name's place at once: a new link to it renamed over
    // the name, so that the name is never missing.
    void Put(const std::filesystem::path& what) const {
        if (::link(what.c_str(), spare_.c_str()) != 0 ||
            std::rename(spare_.c_str(), name_.c_str()) != 0)
            throw std::runtime_error("cannot swap " + name_.string());
    }

    void Swap() {
        auto lastRead = reads_.load();
        auto lastProgress = std::chrono::steady_clock::now();
        while (!stop_) {
            Put(pipe_);
            ++pipeTurns_;
            Put(file_);
            const auto now = std::chrono::steady_clock::now();
            if (reads_ != lastRead) {
                lastRead = reads_;
                lastProgress = now;
            } else if (now - lastProgress > StuckAfter) {
                stuck_ = true;
                FreeReaders();
                return;
            }
        }
    }

    // A writer's open lets a reader's waiting open of the pipe return; the
    // writer's close then gives that reader the pipe's end.
    void FreeReaders() const {
        const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

    std::filesystem::path name_, file_, pipe_, spare_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> stuck_ = false;
    std::atomic<long> reads_ = 0;
    std::atomic<long> pipeTurns_ = 0;
    std::thread thread_;
};

} // namespace fifteen::test
