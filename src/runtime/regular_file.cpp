/*
 * Holds one read-only descriptor and reads it by absolute offset, so no call depends on a file
 * position left by another. Open stores the descriptor only once fstat has shown a regular file;
 * after a failed Open or a Close it is -1, and reads fail.
 */
#include "runtime/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fifteen {

int RegularFile::Open(const char* name) noexcept {
    Close();
    // O_NONBLOCK: a pipe opens at once, writer or not; O_NOCTTY: a terminal
    // in the file's place does not become the game's.
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat info = {};
    int failure = 0;
    if (::fstat(fd, &info) != 0) {
        // Saved at once, because the close below may overwrite errno.
        failure = errno;
    } else if (S_ISDIR(info.st_mode)) {
        failure = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        failure = NotRegular;
    }
    if (failure != 0) {
        ::close(fd);
        return failure;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

void RegularFile::Close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    // Makes a repeated Close harmless: the old number may by then belong to another open file.
    fd_ = -1;
    size_ = 0;
}

std::int64_t RegularFile::ReadAt(std::uint64_t offset, void* to, std::size_t count) const noexcept {
    for (;;) {
        const ssize_t got = ::pread(fd_, to, count, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool ReadExactlyAt(int fd, std::uint64_t offset, void* to, std::size_t count) noexcept {
    auto* at = static_cast<unsigned char*>(to);
    while (count > 0) {
        const ssize_t got = ::pread(fd, at, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file; retrying it would loop forever.
        if (got <= 0) return false;
        // After 4 of 10 bytes, the next pass asks for 6 at offset + 4.
        at += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool RegularFile::ReadExactly(std::uint64_t offset, void* to, std::size_t count) const noexcept {
    return ReadExactlyAt(fd_, offset, to, count);
}

} // namespace fifteen
