#include "runtime/text_file.h"

#include "runtime/io_error.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace fifteen {

namespace {

constexpr std::size_t MaxNumberBytes = 32;

[[noreturn]] void RaiseFromErrno(int err) {
    throw EInOutError(InOutCodeFromErrno(err));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Up to FFFFFFFF; from 80000000 on the bits are read as a negative value.
std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFU) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t Limit = std::int64_t{1} << 31; // magnitude of the least int32
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > Limit) return std::nullopt;
    }
    if (!negative && value == Limit) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int32_t> ParseNumber(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) return ParseHex(text.substr(2));
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        return ParseHex(text.substr(1));
    }
    return ParseDecimal(text);
}

} // namespace

TextFile::~TextFile() = default;

void TextFile::Open(const std::string& name) {
    if (IsOpen()) Close();
    name_ = name;
    OpenFile();
}

void TextFile::OpenFile() {
    DropBuffer();
    // Only regular files are read: a pipe or a device such as /dev/zero
    // could feed the readers forever. A folder keeps its own code.
    const int failure = file_.Open(name_.c_str());
    if (failure != 0) {
        name_.clear();
        RaiseFromErrno(failure == RegularFile::NotRegular ? EACCES : failure);
    }
    shortReadIsEnd_ = file_.Size() > 0;
}

void TextFile::Close() {
    if (!IsOpen()) throw EInOutError(io_code::FileNotOpen);
    file_.Close();
    name_.clear();
    DropBuffer();
}

void TextFile::Rewind() {
    if (!IsOpen()) throw EInOutError(io_code::FileNotOpenForInput);
    file_.Close();
    DropBuffer();
}

void TextFile::DropBuffer() {
    bufferStart_ = 0;
    next_ = end_ = 0;
    atEnd_ = false;
}

bool TextFile::Fill() {
    bufferStart_ += end_;
    next_ = end_ = 0;
    if (atEnd_) return false;
    if (!file_.IsOpen()) OpenFile();
    const std::int64_t got = file_.ReadAt(bufferStart_, buffer_.data(), buffer_.size());
    if (got < 0) RaiseFromErrno(errno);
    end_ = static_cast<std::size_t>(got);
    atEnd_ = end_ == 0 || (shortReadIsEnd_ && end_ < buffer_.size());
    return end_ > 0;
}

int TextFile::Peek() {
    if (next_ < end_) return buffer_[next_];
    if (!IsOpen()) throw EInOutError(io_code::FileNotOpenForInput);
    return Fill() ? buffer_[next_] : EndOfFile;
}

bool TextFile::AtTableEnd() {
    const int c = Peek();
    return c == EndOfFile || c == CtrlZ;
}

std::int32_t TextFile::ReadAnyNumber() {
    if (!SkipSeparators()) return 0;
    // A run longer than 32 bytes is cut here; the rest is the next number.
    std::array<char, MaxNumberBytes> token{};
    std::size_t length = 0;
    for (int c = Peek(); length < MaxNumberBytes && c > LastSeparator; c = Peek()) {
        token[length++] = static_cast<char>(c);
        Skip();
    }
    const auto value = ParseNumber(std::string_view(token.data(), length));
    if (!value) throw EInOutError(io_code::InvalidNumericInput);
    return *value;
}

bool TextFile::SkipSeparators() {
    for (;;) {
        const unsigned char* const at = SkipBufferedSeparators();
        if (at < buffer_.data() + end_) return *at != CtrlZ;
        if (Peek() == EndOfFile) return false;
    }
}

void TextFile::SkipLine() {
    // Comments fill most of a move-table line: find its end a buffer at a
    // time rather than byte by byte.
    while (Peek() != EndOfFile) {
        const unsigned char* from = buffer_.data() + next_;
        const std::size_t left = end_ - next_;
        const auto* lf = static_cast<const unsigned char*>(std::memchr(from, '\n', left));
        const std::size_t span = lf != nullptr ? static_cast<std::size_t>(lf - from) + 1 : left;
        if (const void* stop = std::memchr(from, CtrlZ, span)) {
            next_ += static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - from);
            return;
        }
        next_ += span;
        if (lf != nullptr) return;
    }
}

std::string TextFile::ReadLine(std::size_t keep) {
    std::string text;
    for (int c = Peek(); c != EndOfFile; c = Peek()) {
        Skip();
        if (c == '\n') break;
        // A CR is either part of a CR LF line end or a stray byte that
        // ends nothing; neither belongs to the text.
        if (c != '\r' && text.size() <= keep) text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace fifteen
