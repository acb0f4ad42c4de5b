// Read-only text-file input, the one way the game reads its own files.
//
// A file is opened by name (runtime/regular_file.h), read through a small
// fixed buffer and never held in memory whole, so a huge or hostile file
// costs no more than the buffer.
// Lines end at LF; a CR directly before that LF belongs to the line end, a
// CR followed by anything else ends nothing. Reading past the end is no
// error. Every failure raises EInOutError.
#pragma once

#include "runtime/regular_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fifteen {

class TextFile {
  public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Opens `name` (relative to the working directory) for reading, at its
    // first byte. A directory fails with its own code (EISDIR); anything else
    // that is no regular file (a pipe, a device) as access denied. On failure
    // the file stays not open.
    void Open(const std::string& name);
    // Closing a file that is not open raises code 103.
    void Close();
    bool IsOpen() const noexcept { return !name_.empty(); }

    // Closes the file and opens it again by the same name, at its first
    // byte; code 104 when not open. The open is made by the next read, so
    // that it reads the file that has the name then: one replaced by a
    // rename (as editors save) is read as it is now. When that open fails,
    // the read raises its code, as Open would, and the file is no longer
    // open.
    void Rewind();

    // Move-table reading. The table ends at the physical end or at the
    // first Ctrl-Z byte (0x1A); nothing after it is read.
    //
    // True when no byte is left or the next byte is Ctrl-Z. Skips nothing.
    bool AtTableEnd();
    // Skips separators (every byte up to 0x20 but 0x1A), then reads one
    // number of at most 32 bytes: decimal with an optional sign in the
    // 32-bit range, or hexadecimal after "$", "x", "X", "0x" or "0X" up to
    // FFFFFFFF (read as a 32-bit two's complement value). At the table's
    // end it yields 0. An invalid number raises code 106 after its bytes
    // have been consumed. The byte that ended the number stays unread.
    std::int32_t ReadNumber() {
        if (const auto quick = ReadShortDecimal()) return *quick;
        return ReadAnyNumber();
    }
    // Skips everything up to and including the next LF, stopping short of
    // a Ctrl-Z byte or at the end of the file.
    void SkipLine();

    // Settings reading: the next line's text without its line end. A lone
    // CR is dropped from the text; Ctrl-Z is ordinary text. At the end of
    // the file the text is empty. At most `keep` + 1 bytes are kept, the
    // rest of a longer line is consumed and dropped, so a caller comparing
    // with words of up to `keep` bytes still sees an over-long line differ.
    std::string ReadLine(std::size_t keep);

    // For tests and benchmarks: bytes consumed since the last open or rewind.
    std::uint64_t Position() const noexcept { return bufferStart_ + next_; }

  private:
    static constexpr int EndOfFile = -1;
    static constexpr int CtrlZ = 0x1A;
    static constexpr int LastSeparator = 0x20; // every byte up to it but Ctrl-Z separates
    int Peek();                                // next byte or EndOfFile; code 104 when not open
    void Skip() { ++next_; }
    bool Fill();
    // Skips separators straight out of the buffer, refilling it; false at
    // the table's end.
    bool SkipSeparators();
    // Skips the separators the buffer holds now, without refilling it; the
    // first byte that is none, or the buffer's end.
    const unsigned char* SkipBufferedSeparators() {
        const unsigned char* at = buffer_.data() + next_;
        const unsigned char* const end = buffer_.data() + end_;
        while (at < end && *at <= LastSeparator && *at != CtrlZ)
            ++at;
        next_ = static_cast<std::size_t>(at - buffer_.data());
        return at;
    }
    // The common case of ReadNumber, inline and straight out of the buffer:
    // separators, then a decimal of at most nine digits (which cannot
    // overflow) ended by a separator in the buffer. Anything else is left
    // to ReadAnyNumber, from the first byte after the separators.
    std::optional<std::int32_t> ReadShortDecimal() {
        constexpr std::size_t MaxDigits = 9;
        const unsigned char* const at = SkipBufferedSeparators();
        const unsigned char* const end = buffer_.data() + end_;
        if (static_cast<std::size_t>(end - at) <= MaxDigits) return std::nullopt;
        std::int32_t value = 0;
        const unsigned char* digit = at;
        for (; digit < at + MaxDigits && *digit >= '0' && *digit <= '9'; ++digit) {
            value = value * 10 + (*digit - '0');
        }
        if (digit == at || *digit > LastSeparator) return std::nullopt;
        next_ += static_cast<std::size_t>(digit - at);
        return value;
    }
    std::int32_t ReadAnyNumber();
    void DropBuffer();
    // Opens name_ into file_ at its first byte; on failure raises and
    // leaves the file not open.
    void OpenFile();

    // The name the file was opened by, empty when it is not open; file_ is
    // closed from a rewind until the next read opens it again.
    std::string name_;
    RegularFile file_;
    // A short read of a regular file means its end was reached, which spares
    // the extra read that would only confirm it. Files of the proc kind,
    // which report a size of 0, may read short anywhere and are not trusted.
    bool shortReadIsEnd_ = false;
    bool atEnd_ = false;
    std::array<unsigned char, 4096> buffer_{};
    std::uint64_t bufferStart_ = 0; // file position of buffer_[0]
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

} // namespace fifteen
