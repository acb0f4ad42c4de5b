// What the hostile-file tests share: the way a game file is spoiled, and the
// memory the process holds while the game reads one.
#pragma once

#include "scratch_dir.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fifteen::test {

// Spoils the file `name` in the scratch directory in one way.
using Spoil = std::function<void(const ScratchDir& dir, const std::string& name)>;

inline void LeaveMissing(const ScratchDir&, const std::string&) {}

// The file holds `bytes`, for a table's row.
inline Spoil Holding(std::string bytes) {
    return [bytes = std::move(bytes)](const ScratchDir& dir, const std::string& name) {
        dir.Write(name, bytes);
    };
}

inline void MakeDirectory(const ScratchDir& dir, const std::string& name) {
    std::filesystem::create_directory(dir.Path() / name);
}

// `size` NUL bytes, which the file system keeps as a hole, then `tail`.
inline void WriteSparse(const std::string& name, std::uint64_t size, const std::string& tail) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                         ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size)) ==
                             static_cast<ssize_t>(tail.size());
    if (fd >= 0) ::close(fd);
    if (!written) throw std::runtime_error("could not write the sparse file " + name);
}

// One field of /proc/self/status in KiB, such as "VmRSS" or "VmHWM".
inline std::int64_t StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

// How far the peak resident memory rose above the resident memory at the
// start while `work` ran, in KiB. The peak is reset first where the kernel
// allows it, so that an earlier, larger peak cannot hide this one.
inline std::int64_t PeakRiseKiB(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = StatusKiB("VmRSS");
    work();
    return StatusKiB("VmHWM") - before;
}

} // namespace fifteen::test
