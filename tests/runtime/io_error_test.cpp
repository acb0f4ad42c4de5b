/*
 * Checks the two tables behind an I/O error: the message a code shows, both from the function and
 * from the exception built on that code, and the code an errno becomes.
 */
#include "runtime/io_error.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace fifteen {
namespace {

// A code without a text of its own shows as its number, so 103 gives "I/O error 103", and even 0
// gives a message.
TEST(InOutMessage, NamesTheKnownCodesAndNumbersTheRest) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
        {104, "I/O error 104"},
        {32, "I/O error 32"},
        {21, "I/O error 21"},
        {0, "I/O error 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InOutMessage(c.code), c.message) << c.code;
        const EInOutError error(c.code);
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_STREQ(error.what(), c.message);
    }
}

// An errno with no code of its own passes through unchanged, as EISDIR, ELOOP and ETXTBSY do here.
TEST(InOutCodeFromErrno, MapsTheSystemErrorsOfFilesToTheGameCodes) {
    const struct {
        int err;
        int code;
    } cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3},     {ENAMETOOLONG, 3}, {EMFILE, 4},
        {ENFILE, 4}, {EACCES, 5},      {EPERM, 5},        {ENOSPC, 101},
        {EIO, 30},   {EISDIR, EISDIR}, {ELOOP, ELOOP},    {ETXTBSY, ETXTBSY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InOutCodeFromErrno(c.err), c.code) << c.err;
}

} // namespace
} // namespace fifteen
