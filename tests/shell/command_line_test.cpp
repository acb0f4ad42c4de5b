// What the program does with its command line before Qt starts.
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fifteen {
namespace {

// One command line and what must be read from it. An empty platform or display means that the
// arguments named none.
struct ArgumentsCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's own name
    CommandLine::Action action;
    const char* platform;
    const char* display;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const ArgumentsCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, AreReadAsQtAndDebianReadThem) {
    const ArgumentsCase& c = GetParam();
    // The program's own name goes first, as in main. Unlike main's array, this one has no null
    // pointer after the last argument, so the reader must stop by the count.
    std::vector<const char*> argv = {"fifteen"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine read = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(read.action, c.action);
    EXPECT_EQ(read.platform, c.platform);
    EXPECT_EQ(read.display, c.display);
}

using Action = CommandLine::Action;
// Arguments are judged from left to right and the first one that settles the matter wins:
// "foo.txt" before "--help" is refused. An option that takes a value uses up the next argument, so
// "fusion" after "-style" is not taken for a file name, and "--help" after "-qwindowtitle" asks
// for no help. With "=" the value is in the same argument and nothing more is used up. If the
// value is absent, the option is refused. Qt's options are accepted with one dash or two.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgumentsCase{"None", {}, Action::Play, "", ""},
        ArgumentsCase{"Help", {"--help"}, Action::Help, "", ""},
        ArgumentsCase{"ShortHelp", {"-h"}, Action::Help, "", ""},
        ArgumentsCase{"Version", {"--version"}, Action::Version, "", ""},
        ArgumentsCase{
            "HelpAfterQtOptions", {"-reverse", "-style", "fusion", "--help"}, Action::Help, "", ""},
        ArgumentsCase{"FileName", {"foo.txt"}, Action::Refuse, "", ""},
        ArgumentsCase{"UnknownOption", {"-x"}, Action::Refuse, "", ""},
        ArgumentsCase{"LoneDash", {"-"}, Action::Refuse, "", ""},
        ArgumentsCase{"DoubleDashAlone", {"--"}, Action::Refuse, "", ""},
        ArgumentsCase{"RefusalFirst", {"foo.txt", "--help"}, Action::Refuse, "", ""},
        ArgumentsCase{"QtOptionWithoutItsValue", {"-platform"}, Action::Refuse, "", ""},
        ArgumentsCase{"Platform", {"-platform", "offscreen"}, Action::Play, "offscreen", ""},
        ArgumentsCase{"PlatformTwoDashes", {"--platform", "xcb"}, Action::Play, "xcb", ""},
        ArgumentsCase{"Display", {"-display", ":3"}, Action::Play, "", ":3"},
        // A value is Qt's, even where it looks like one of ours.
        ArgumentsCase{"ValueLikeAnOption", {"-qwindowtitle", "--help"}, Action::Play, "", ""},
        ArgumentsCase{"JoinedValues",
                      {"-style=fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1"},
                      Action::Play,
                      "",
                      ""},
        ArgumentsCase{"Flags",
                      {"-reverse", "-nograb", "-dograb", "-widgetcount", "-testability"},
                      Action::Play,
                      "",
                      ""},
        ArgumentsCase{"X11Options",
                      {"-geometry", "+0+0", "-title", "t", "-icon", "i", "-name", "n", "-visual",
                       "33", "-session", "s"},
                      Action::Play,
                      "",
                      ""}),
    [](const auto& testCase) { return testCase.param.name; });

// The expected answer to a whole command line, with the program's name included in argv. No code
// means that the program goes on to start the game; a number is its exit status.
struct AnswerCase {
    const char* name;
    std::vector<const char*> argv;
    std::optional<int> code;
    const char* outStart; // empty: nothing on standard output
    const char* err;
};

void PrintTo(const AnswerCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, GoToTheirStreamWithTheirCode) {
    const AnswerCase& c = GetParam();
    std::ostringstream out, err;
    // Runs the real reader first, so these cases cover the two steps together as the program would
    // use them.
    const CommandLine read = ReadCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(Answer(read, out, err), c.code);
    // Only the start is compared, as the help text goes on after its usage line.
    EXPECT_TRUE(out.str().starts_with(c.outStart)) << out.str();
    // Any text starts with the empty string, so the line above can't notice unwanted output. This
    // one fails if something is printed where nothing is expected.
    EXPECT_EQ(out.str().empty(), std::string(c.outStart).empty());
    EXPECT_EQ(err.str(), c.err);
}

// Help and version go to standard output with status 0. A refusal leaves that stream empty, and
// its full line goes to standard error with status 2. The version row is joined with the build's
// version string at compile time.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Answers,
    ::testing::Values(
        AnswerCase{"Play", {"fifteen"}, std::nullopt, "", ""},
        AnswerCase{"Help", {"fifteen", "--help"}, 0, "Usage: fifteen ", ""},
        AnswerCase{"Version", {"fifteen", "--version"}, 0, "fifteen " FIFTEEN_VERSION "\n", ""},
        AnswerCase{"Refusal",
                   {"fifteen", "foo.txt"},
                   2,
                   "",
                   "fifteen: unknown argument 'foo.txt' (try 'fifteen --help')\n"}),
    [](const auto& testCase) { return testCase.param.name; });

} // namespace
} // namespace fifteen
