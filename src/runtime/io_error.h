// Input/output errors of the game's text files.
//
// Every failed file operation raises EInOutError. Its code follows the
// classic run-time numbering the game's messages are written for: 2 for a
// missing file, 5 for a denied one, 103 for closing a file that is not open,
// 104 for reading one that is not open, 106 for a malformed number. Any
// other system failure keeps its own code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fifteen {

namespace io_code {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFilename = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int ReadFault = 30; // shown as "I/O error 30"
inline constexpr int FileNotOpen = 103;
inline constexpr int FileNotOpenForInput = 104;
inline constexpr int InvalidNumericInput = 106;
} // namespace io_code

// The message shown for an input/output error code: "File not found",
// "File access denied", ..., or "I/O error <code>" for codes without a text.
std::string InOutMessage(int code);

// The code of a failed open or read from the system's errno: ENOENT is 2,
// EACCES and EPERM are 5, ENOTDIR and ENAMETOOLONG 3, EMFILE and ENFILE 4,
// ENOSPC 101, and EIO the read fault 30 (its own number, 5, would read as
// "File access denied"); anything else (EISDIR for a directory, ...) keeps
// its own number.
int InOutCodeFromErrno(int err);

class EInOutError : public std::runtime_error {
  public:
    explicit EInOutError(int code) : std::runtime_error(InOutMessage(code)), code_(code) {}
    int Code() const noexcept { return code_; }

  private:
    int code_;
};

} // namespace fifteen
