// A regular file, open for reading: the one way the game opens a file it
// reads while it runs (its settings, the move table, the cues, the music
// and the soundfont).
//
// The name is looked up once, by an open that cannot block, and what the
// file is comes from that descriptor alone. A name that is checked first
// and opened after is a race: a named pipe renamed into its place between
// the two would hold the open until someone wrote to it, and with it the
// game. Here a pipe, a device or a socket opens at once and is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fifteen {

// All `count` bytes at `offset` of the open file `fd`, each read again
// after a signal; false when the file ends before them or a read fails.
bool ReadExactlyAt(int fd, std::uint64_t offset, void* to, std::size_t count) noexcept;

class RegularFile {
  public:
    // Open's failure for a file that opened but is no regular file and no
    // folder (a pipe, a device, a socket). It is no errno value.
    static constexpr int NotRegular = -1;

    RegularFile() = default;
    ~RegularFile() { Close(); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens `name`, replacing the file held before. 0 once it is open; else
    // the file is not open and this says why: the errno of the failed open
    // or fstat, EISDIR for a folder, NotRegular for anything else.
    int Open(const char* name) noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return fd_ >= 0; }

    // The size the file had when it was opened.
    std::uint64_t Size() const noexcept { return size_; }

    // One read of up to `count` bytes at `offset`, again after a signal:
    // the bytes read, 0 at the end, or -1 with errno set.
    std::int64_t ReadAt(std::uint64_t offset, void* to, std::size_t count) const noexcept;
    // All `count` bytes at `offset`; false when the file ends before them or
    // a read fails.
    bool ReadExactly(std::uint64_t offset, void* to, std::size_t count) const noexcept;

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace fifteen
