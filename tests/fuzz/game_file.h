// The file a fuzzing target feeds to the game: an in-memory file reached
// through a link of the game's own name in a scratch working directory, so
// that the game opens it by its bare name as it always does, and every input
// costs a rewrite in memory rather than on disk. The game runs in that
// directory only while it reads the file: the fuzzer's own corpus and
// artifact paths are relative to the directory it was started in.
#pragma once

#include "scratch_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fifteen::fuzz {

class GameFile {
  public:
    explicit GameFile(const char* name) {
        fd_ = memfd_create(name, MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(fd_), dir_.Path() / name);
        dirFd_ = open(dir_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        startFd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0 || startFd_ < 0) std::abort();
    }
    ~GameFile() {
        close(dirFd_);
        close(startFd_);
        close(fd_);
    }
    GameFile(const GameFile&) = delete;
    GameFile& operator=(const GameFile&) = delete;

    // Makes the file hold exactly these bytes.
    void Hold(const std::uint8_t* data, std::size_t size) const {
        if (ftruncate(fd_, 0) != 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (wrote <= 0) std::abort();
            done += static_cast<std::size_t>(wrote);
        }
    }

    // Runs `read` with the scratch directory as the working directory.
    template <typename Read> void Visit(Read read) const {
        if (fchdir(dirFd_) != 0) std::abort();
        read();
        if (fchdir(startFd_) != 0) std::abort();
    }

  private:
    test::ScratchDir dir_;
    int fd_ = -1;
    int dirFd_ = -1;
    int startFd_ = -1;
};

} // namespace fifteen::fuzz
