/*
 * Maps a system errno to the game's error code, and a code to its message. TextFile maps errno
 * first, then throws EInOutError, whose constructor fetches the text. Both switches have a
 * default, so every number gets an answer.
 */
#include "runtime/io_error.h"

#include <cerrno>

namespace fifteen {

std::string InOutMessage(int code) {
    switch (code) {
    case io_code::FileNotFound:
        return "File not found";
    case io_code::InvalidFilename:
        return "Invalid filename";
    case io_code::TooManyOpenFiles:
        return "Too many open files";
    case io_code::AccessDenied:
        return "File access denied";
    case io_code::ReadBeyondEnd:
        return "Read beyond end of file";
    case io_code::DiskFull:
        return "Disk full";
    case io_code::InvalidNumericInput:
        return "Invalid numeric input";
    // Codes 103 and 104 land here, giving "I/O error 103" for example.
    default:
        return "I/O error " + std::to_string(code);
    }
}

int InOutCodeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return io_code::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return io_code::InvalidFilename;
    case EMFILE:
    case ENFILE:
        return io_code::TooManyOpenFiles;
    // TextFile::Open also passes EACCES for a pipe or device.
    case EACCES:
    case EPERM:
        return io_code::AccessDenied;
    case ENOSPC:
        return io_code::DiskFull;
    case EIO:
        // EIO shares its number with "File access denied"; a failing disk
        // is reported as the read fault it is instead.
        return io_code::ReadFault;
    default:
        return err;
    }
}

} // namespace fifteen
