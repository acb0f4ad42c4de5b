/*
 * Drives the reader of the game's text files with real files: which names open, how numbers, lines
 * and the end of a table are read, and which code each failure raises. The tests share no state;
 * each makes its own file and reads it in order, because every read continues where the last one
 * stopped. Number reads treat Ctrl-Z as the end, while line reads keep it as an ordinary
 * character. Tables of rows cover the parsing rules, and single tests cover rewinding, huge input
 * and a file larger than the buffer.
 */
#include "row_name.h"
#include "runtime/io_error.h"
#include "runtime/text_file.h"
#include "scratch_dir.h"
#include "unprivileged.h"

#include <cerrno>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace fifteen {
namespace {

using test::ScratchDir;

// Turns an open into a plain number: the code of the exception, or 0 when the file opened. It also
// checks that a failed open leaves the object closed.
int OpenCode(const std::string& name) {
    TextFile file;
    try {
        file.Open(name);
    } catch (const EInOutError& error) {
        EXPECT_FALSE(file.IsOpen());
        return error.Code();
    }
    return 0;
}

TEST(TextFileOpen, FailuresCarryTheCodeOfTheCause) {
    ScratchDir dir;
    const std::string plain = dir.Write("plain", "1").string();
    EXPECT_EQ(OpenCode((dir.Path() / "missing").string()), io_code::FileNotFound);
    // A directory has no game code of its own, so the errno itself is expected.
    EXPECT_EQ(OpenCode(dir.Path().string()), EISDIR);
    // A path below a plain file fails with ENOTDIR, which maps to the invalid filename code, not
    // to file not found.
    EXPECT_EQ(OpenCode(plain + "/below"), io_code::InvalidFilename);
    EXPECT_EQ(OpenCode(plain), 0);
}

// A pipe would stall the open and a device could feed the reader forever.
TEST(TextFileOpen, OnlyRegularFilesAreRead) {
    ScratchDir dir;
    const std::string pipe = (dir.Path() / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(OpenCode(pipe), io_code::AccessDenied);
    EXPECT_EQ(OpenCode("/dev/zero"), io_code::AccessDenied);
}

TEST(TextFileOpen, AnUnreadableFileIsAccessDenied) {
    ScratchDir dir;
    const std::string secret = dir.Write("secret", "1").string();
    chmod(secret.c_str(), 0);
    // Permission bits do not stop root, so the open has to run without privileges or the test
    // would fail wherever root runs it.
    EXPECT_EQ(test::RunUnprivileged([&] { return OpenCode(secret); }), io_code::AccessDenied);
}

TEST(TextFile, ANotOpenFileRaises103OnCloseAnd104OnEveryRead) {
    // Gives each operation a fresh TextFile that was never opened, so one failure cannot influence
    // the next.
    const auto code = [](auto operation) {
        TextFile file;
        try {
            operation(file);
        } catch (const EInOutError& error) {
            return error.Code();
        }
        return 0;
    };
    EXPECT_EQ(code([](TextFile& f) { f.Close(); }), io_code::FileNotOpen);
    EXPECT_EQ(code([](TextFile& f) { f.Rewind(); }), io_code::FileNotOpenForInput);
    EXPECT_EQ(code([](TextFile& f) { f.ReadNumber(); }), io_code::FileNotOpenForInput);
    EXPECT_EQ(code([](TextFile& f) { f.AtTableEnd(); }), io_code::FileNotOpenForInput);
    EXPECT_EQ(code([](TextFile& f) { f.SkipLine(); }), io_code::FileNotOpenForInput);
    EXPECT_EQ(code([](TextFile& f) { f.ReadLine(7); }), io_code::FileNotOpenForInput);

    // A file that was opened and then closed must behave like one never opened: both a read and a
    // second close raise.
    ScratchDir dir;
    TextFile closed;
    closed.Open(dir.Write("t", "5").string());
    closed.Close();
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_THROW(closed.ReadNumber(), EInOutError);
    EXPECT_THROW(closed.Close(), EInOutError);
}

TEST(TextFile, AFailedReadRaisesTheMappedSystemError) {
    // The process's own memory reads fail with EIO at address 0.
    TextFile file;
    // Linux presents this as a regular file, so the open succeeds and the failure comes from the
    // first read.
    file.Open("/proc/self/mem");
    try {
        file.ReadNumber();
        ADD_FAILURE() << "the read did not fail";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::ReadFault);
        EXPECT_STREQ(error.what(), "I/O error 30");
    }
}

// A fresh file with the given bytes, open for reading.
struct OpenFile {
    explicit OpenFile(std::string_view bytes) { file.Open(dir.Write("f", bytes).string()); }
    // Declared before the file, so it is constructed first and destroyed last: the directory
    // outlives the open file in it.
    ScratchDir dir;
    TextFile file;
};

struct NumbersCase {
    const char* what;
    std::string text;
    std::vector<std::int32_t> numbers;
};

void PrintTo(const NumbersCase& c, std::ostream* out) {
    *out << c.what;
}

class ReadNumbers : public testing::TestWithParam<NumbersCase> {};

TEST_P(ReadNumbers, ReadsDecimalAndHexadecimalNumbersBetweenSeparators) {
    OpenFile f(GetParam().text);
    // The reads follow one another on one file, so a row also pins where each read stops, not just
    // its value.
    for (std::int32_t number : GetParam().numbers)
        EXPECT_EQ(f.file.ReadNumber(), number);
}

// A read that finds no more numbers returns 0 and raises nothing, so an empty file yields 0 again
// and again. Ctrl-Z acts as that end: in "5\x1a 6" the 6 is never reached. Hexadecimal fills all
// 32 bits and wraps to negative, so $FFFFFFFF is -1. A run is cut at 32 characters: 32 zeros and a
// 5 read as 0, then 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumbers,
    testing::Values(
        NumbersCase{"one number", "7", {7}},
        NumbersCase{"blanks and control characters before", " \t\r\n\v\f\x01\x1f 42", {42}},
        NumbersCase{"signs and leading zeros", "+5 -5 007 -0", {5, -5, 7, 0}},
        NumbersCase{"the largest and the smallest", "2147483647 -2147483648", {INT_MAX, INT_MIN}},
        NumbersCase{"hexadecimal after a dollar or an x",
                    "$10 $c x1F X1f 0x10 0XfF",
                    {16, 12, 31, 31, 16, 255}},
        NumbersCase{
            "hexadecimal of 32 bits", "$FFFFFFFF $80000000 $7fffffff", {-1, INT_MIN, INT_MAX}},
        NumbersCase{"hexadecimal of 31 characters", "$" + std::string(28, '0') + "FF", {255}},
        NumbersCase{"a run cut after 32 characters", std::string(32, '0') + "5", {0, 5}},
        NumbersCase{"numbers on lines", "1\n2\n\n3", {1, 2, 3}},
        NumbersCase{"an empty file", "", {0, 0}}, NumbersCase{"blanks alone", "  \n ", {0}},
        NumbersCase{"Ctrl-Z ends the numbers", "5\x1a 6", {5, 0, 0}},
        NumbersCase{"Ctrl-Z first",
                    "\x1a"
                    "7",
                    {0}},
        NumbersCase{"Ctrl-Z right after a number", "8\x1a", {8, 0}}),
    test::RowNameFromWhat());

struct InvalidRunCase {
    const char* what;
    std::string text;
};

void PrintTo(const InvalidRunCase& c, std::ostream* out) {
    *out << c.what;
}

class InvalidRun : public testing::TestWithParam<InvalidRunCase> {};

TEST_P(InvalidRun, Raises106AfterItsBytesAndLeavesTheSeparator) {
    const std::string& text = GetParam().text;
    // The added blank gives the run a separator to end at, which the position check below relies
    // on.
    OpenFile f(text + " 9");
    try {
        f.file.ReadNumber();
        ADD_FAILURE() << "accepted: " << text;
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::InvalidNumericInput);
        EXPECT_STREQ(error.what(), "Invalid numeric input");
    }
    // The whole run is consumed even when an early character is wrong: "1.5" leaves the position
    // at 3, on the blank. Only the 33 digits stop sooner, at the cut of 32.
    EXPECT_EQ(f.file.Position(), std::min<std::size_t>(text.size(), 32));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InvalidRun,
    testing::Values(
        InvalidRunCase{"a comma after the digits", "12,"}, InvalidRunCase{"a decimal point", "1.5"},
        InvalidRunCase{"a plus alone", "+"}, InvalidRunCase{"a minus alone", "-"},
        InvalidRunCase{"a dollar alone", "$"}, InvalidRunCase{"0x alone", "0x"},
        InvalidRunCase{"an x alone", "x"}, InvalidRunCase{"one above the largest", "2147483648"},
        InvalidRunCase{"one below the smallest", "-2147483649"},
        InvalidRunCase{"hexadecimal over 32 bits", "$100000000"},
        InvalidRunCase{"a minus before a dollar", "-$10"},
        InvalidRunCase{"a plus before a dollar", "+$1"},
        InvalidRunCase{"no hexadecimal digit", "$G"},
        InvalidRunCase{"a letter after the digits", "1a"},
        InvalidRunCase{"a sign after 0x", "0x-1"}, InvalidRunCase{"DEL after a digit", "1\x7f"},
        InvalidRunCase{"a byte above 127", "\xff"}, InvalidRunCase{"two minus signs", "--1"},
        InvalidRunCase{"33 digits", std::string(33, '1')}),
    test::RowNameFromWhat());

TEST(ReadNumber, AThousandDigitsAreCutInto32BytePiecesThatOverflow) {
    OpenFile f(std::string(1000, '9'));
    // 1000 / 32 is 31 full pieces, or 992 digits. Each failed read must still move on by its 32
    // bytes, or a caller that catches the error and reads again would never advance.
    for (std::uint64_t piece = 1; piece <= 1000 / 32; ++piece) {
        EXPECT_THROW(f.file.ReadNumber(), EInOutError);
        EXPECT_EQ(f.file.Position(), piece * 32);
    }
    // 99999999 lies below the limit of 2147483647, so the remainder is accepted as a number of its
    // own.
    EXPECT_EQ(f.file.ReadNumber(), 99999999); // the last eight digits fit
    EXPECT_TRUE(f.file.AtTableEnd());
}

TEST(TextFile, TheTableEndsAtCtrlZOrTheEndAndSkipLineRunsThroughLf) {
    OpenFile f("1 2 3 comment 4\r\n5\rx 6\n \x1a\n9");
    EXPECT_FALSE(f.file.AtTableEnd());
    EXPECT_EQ(f.file.ReadNumber(), 1);
    EXPECT_EQ(f.file.Position(), 1U); // the separator stays unread
    // Passes over the rest of the first line, "2 3 comment 4" included, so the next number is the
    // 5.
    f.file.SkipLine();
    EXPECT_EQ(f.file.ReadNumber(), 5);
    f.file.SkipLine();                 // a lone CR ends no line
    EXPECT_FALSE(f.file.AtTableEnd()); // no blank is skipped by the test
    // The read skips the blank, meets the Ctrl-Z and returns 0 without consuming it, so the end
    // test that follows turns true. The 9 behind it stays out of reach.
    EXPECT_EQ(f.file.ReadNumber(), 0);
    EXPECT_TRUE(f.file.AtTableEnd());
    f.file.SkipLine(); // stops short of the Ctrl-Z
    EXPECT_TRUE(f.file.AtTableEnd());
}

struct LinesCase {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << c.what;
}

class ReadLines : public testing::TestWithParam<LinesCase> {};

// ReadLine(7) returns up to eight characters, one more than its argument. "[sound]xyz" comes back
// as "[sound]x", so a longer line never looks like an exact "[sound]".
TEST_P(ReadLines, SplitAtLfDropEveryCrAndKeepCtrlZ) {
    OpenFile f(GetParam().text);
    for (const std::string& line : GetParam().lines)
        EXPECT_EQ(f.file.ReadLine(7), line);
}

// Past the end each read gives an empty string, the same as for an empty line, so the result alone
// does not tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadLines,
    testing::Values(LinesCase{"no LF after the last line", "a\nb", {"a", "b", "", ""}},
                    LinesCase{"CR LF line ends", "a\r\nb\r\n", {"a", "b", ""}},
                    LinesCase{"CR alone is dropped", "a\rb\rc", {"abc", ""}},
                    LinesCase{"empty lines first", "\n\nx", {"", "", "x"}},
                    LinesCase{"Ctrl-Z is kept", "x\x1ay\n\x1a", {"x\x1ay", "\x1a"}},
                    LinesCase{"blanks are kept", " true \n", {" true ", ""}},
                    LinesCase{
                        "a long line keeps its start", "[sound]xyz\nnext", {"[sound]x", "next"}},
                    LinesCase{"an empty file", "", {"", ""}}),
    test::RowNameFromWhat());

TEST(ReadLine, KeepsOnlyThePrefixOfAHugeLineAndReadsTheNextOne) {
    OpenFile f(std::string(1 << 20, 'z') + "\r\nafter");
    EXPECT_EQ(f.file.ReadLine(7), "zzzzzzzz");
    // Reaching "after" shows that the first read consumed the whole line of over a million bytes,
    // not just the part it kept.
    EXPECT_EQ(f.file.ReadLine(7), "after");
}

TEST(Rewind, OpensTheFileAgainByItsNameAtTheNextRead) {
    ScratchDir dir;
    const auto path = dir.Write("t", "11 12");
    TextFile file;
    file.Open(path.string());
    EXPECT_EQ(file.ReadNumber(), 11);
    EXPECT_EQ(file.ReadNumber(), 12);
    // The end has to be reached here, so that the rewind below has an end state to clear.
    EXPECT_TRUE(file.AtTableEnd());

    // Rewritten longer in place: nothing of the old bytes or of the old end
    // may survive the rewind.
    dir.Write("t", "21 22 23");
    file.Rewind();
    // The position is back at 0 at once, although the file is not opened again until the next
    // read.
    EXPECT_EQ(file.Position(), 0U);
    EXPECT_EQ(file.ReadNumber(), 21);

    // Replaced by a rename, as editors save: the new file is read, though
    // the rename came after the rewind.
    file.Rewind();
    std::filesystem::rename(dir.Write("t.new", "31"), path);
    EXPECT_EQ(file.ReadNumber(), 31);
    EXPECT_TRUE(file.AtTableEnd());

    // Deleted: the read raises what the open would, and the file is closed.
    file.Rewind();
    // Removed only after the rewind, so the error has to surface in ReadNumber, where the
    // reopening takes place.
    std::filesystem::remove(path);
    try {
        file.ReadNumber();
        ADD_FAILURE() << "a deleted file was read";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), io_code::FileNotFound);
    }
    EXPECT_FALSE(file.IsOpen());
    dir.Write("t", "41");
    EXPECT_THROW(file.ReadNumber(), EInOutError) << "a closed file stays closed";
}

// The text comes to 14321 bytes, with numbers of one to four digits and mixed line ends, so a
// refill that lost or repeated a byte would break the sequence.
TEST(TextFile, StreamsAFileLargerThanItsBuffer) {
    std::string text;
    for (int i = 1; i <= 3000; ++i)
        text += std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
    OpenFile f(text);
    for (int i = 1; i <= 3000; ++i)
        ASSERT_EQ(f.file.ReadNumber(), i);
    EXPECT_EQ(f.file.ReadNumber(), 0);
    // The last read passed the trailing blank in its search for a number. The position counts from
    // the start of the file, not of the buffer, so it equals the full length.
    EXPECT_EQ(f.file.Position(), text.size());
}

} // namespace
} // namespace fifteen
