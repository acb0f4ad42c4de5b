/*
 * Pins both halves of the game's file error reporting: a code must give the exact message the
 * player reads, and a system errno must give the right code. Two tables drive the two tests, one
 * row per case, and nothing is shared between rows. In the message table `what` is also the
 * expected text, so rewording a row changes what the test demands.
 */
#include "row_name.h"
#include "runtime/io_error.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace fifteen {
namespace {

struct MessageCase {
    const char* what; // the message
    int code;
};

void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.what;
}

class InOutMessageOfACode : public testing::TestWithParam<MessageCase> {};

TEST_P(InOutMessageOfACode, NamesTheKnownCodesAndNumbersTheRest) {
    const MessageCase& c = GetParam();
    EXPECT_EQ(InOutMessage(c.code), c.what);
    // The exception has to agree with InOutMessage and keep the bare code, since other tests
    // compare either one.
    const EInOutError error(c.code);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_STREQ(error.what(), c.what);
}

// A code without a text of its own falls back to its number: 103 gives "I/O error 103", and even 0
// gives "I/O error 0".
INSTANTIATE_TEST_SUITE_P(
    Codes, InOutMessageOfACode,
    testing::Values(MessageCase{"File not found", 2}, MessageCase{"Invalid filename", 3},
                    MessageCase{"Too many open files", 4}, MessageCase{"File access denied", 5},
                    MessageCase{"Read beyond end of file", 100}, MessageCase{"Disk full", 101},
                    MessageCase{"Invalid numeric input", 106}, MessageCase{"I/O error 103", 103},
                    MessageCase{"I/O error 104", 104}, MessageCase{"I/O error 32", 32},
                    MessageCase{"I/O error 21", 21}, MessageCase{"I/O error 0", 0}),
    test::RowNameFromWhat());

struct ErrnoCase {
    const char* what; // the system error's name
    int err;
    int code;
};

void PrintTo(const ErrnoCase& c, std::ostream* out) {
    *out << c.what;
}

class CodeOfASystemError : public testing::TestWithParam<ErrnoCase> {};

TEST_P(CodeOfASystemError, MapsTheSystemErrorsOfFilesToTheGameCodes) {
    EXPECT_EQ(InOutCodeFromErrno(GetParam().err), GetParam().code);
}

// Several errnos may share a code, as EACCES and EPERM both give 5. Those without a mapping, such
// as EISDIR, come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Errors, CodeOfASystemError,
    testing::Values(ErrnoCase{"ENOENT", ENOENT, 2}, ErrnoCase{"ENOTDIR", ENOTDIR, 3},
                    ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, 3}, ErrnoCase{"EMFILE", EMFILE, 4},
                    ErrnoCase{"ENFILE", ENFILE, 4}, ErrnoCase{"EACCES", EACCES, 5},
                    ErrnoCase{"EPERM", EPERM, 5}, ErrnoCase{"ENOSPC", ENOSPC, 101},
                    ErrnoCase{"EIO", EIO, 30}, ErrnoCase{"EISDIR", EISDIR, EISDIR},
                    ErrnoCase{"ELOOP", ELOOP, ELOOP}, ErrnoCase{"ETXTBSY", ETXTBSY, ETXTBSY}),
    test::RowNameFromWhat());

} // namespace
} // namespace fifteen
