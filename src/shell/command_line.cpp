/*
 * Sorts the program's arguments in one pass and then acts on the result. ReadCommandLine walks the
 * arguments from left to right, matching them against the tables of Qt's options, and returns a
 * CommandLine as soon as one argument settles the action; if none does, the action stays Play.
 * Answer turns that action into output and an exit code, or into no code when the game should
 * start. Neither function changes argv, so Qt can still be given the same arguments.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>
#include <utility>

namespace fifteen {

namespace {

// The options of Qt 6 (its GUI and widgets modules and the X11 platform)
// as they strip them from the command line, without their leading dash.
constexpr std::array<std::string_view, 16> QtOptionsWithValue = {"platform",
                                                                 "platformpluginpath",
                                                                 "platformtheme",
                                                                 "plugin",
                                                                 "qwindowgeometry",
                                                                 "geometry",
                                                                 "qwindowtitle",
                                                                 "title",
                                                                 "qwindowicon",
                                                                 "icon",
                                                                 "session",
                                                                 "style",
                                                                 "stylesheet",
                                                                 "display",
                                                                 "name",
                                                                 "visual"};
// These take no value. A name moved from here to the table above would swallow the argument after
// it.
constexpr std::array<std::string_view, 5> QtFlags = {"reverse", "testability", "widgetcount",
                                                     "nograb", "dograb"};
// Options whose value follows an "=" in the same argument.
constexpr std::array<std::string_view, 3> QtOptionsWithJoinedValue = {
    "style=", "stylesheet=", "qmljsdebugger="};

bool Contains(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The "=" is part of each prefix, so "style=fusion" matches here while a bare "style" does not and
// is looked up among the options with a separate value.
bool HasJoinedValue(std::string_view name) {
    return std::any_of(QtOptionsWithJoinedValue.begin(), QtOptionsWithJoinedValue.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// Starts from a fresh CommandLine, so a platform or display read before the refused argument is
// not carried along.
CommandLine Refused(std::string why) {
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.refusal = std::move(why);
    return refused;
}

} // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            commandLine.action = CommandLine::Action::Help;
            return commandLine;
        }
        if (argument == "--version") {
            commandLine.action = CommandLine::Action::Version;
            return commandLine;
        }
        // Qt takes its options with one dash or two.
        std::string_view name = argument;
        // Drops one of two dashes, so "--platform" and "-platform" both end up as "platform"
        // below. A lone "--" shrinks to "-" and is refused by the size check, as are "-" itself,
        // an empty argument and a plain word.
        if (name.starts_with("--")) name.remove_prefix(1);
        if (!name.starts_with("-") || name.size() == 1)
            return Refused("unknown argument '" + std::string(argument) + "'");
        name.remove_prefix(1);
        if (Contains(QtFlags, name) || HasJoinedValue(name)) continue;
        if (!Contains(QtOptionsWithValue, name))
            return Refused("unknown option '" + std::string(argument) + "'");
        // Checked before the index moves on, since the entry after the last argument is a null
        // pointer and no text.
        if (i + 1 == argc) return Refused("option '" + std::string(argument) + "' needs a value");
        // The next argument is the value whatever it looks like: in "-title --help" the "--help"
        // is a title and asks for nothing. The loop then goes on behind it. For a repeated option
        // the last value wins.
        const std::string value = argv[++i];
        if (name == "platform") commandLine.platform = value;
        if (name == "display") commandLine.display = value;
    }
    return commandLine;
}

std::optional<int> Answer(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    switch (commandLine.action) {
    case CommandLine::Action::Play:
        return std::nullopt;
    case CommandLine::Action::Help:
        out << "Usage: fifteen [--help | --version] [Qt option...]\n"
               "The sliding fifteen puzzle. Click a tile next to the gap to slide it in;\n"
               "Esc ends the game. The game reads its files from the working directory.\n"
               "\n"
               "  -h, --help   show this help and exit\n"
               "  --version    show the version and exit\n"
               "\n"
               "Qt's own options (-platform, -display, -style and the rest) are handed on\n"
               "to Qt. See fifteen(6).\n";
        return 0;
    case CommandLine::Action::Version:
        // FIFTEEN_VERSION has to be a string literal, as it is joined to its neighbours at compile
        // time.
        out << "fifteen " FIFTEEN_VERSION "\n";
        return 0;
    case CommandLine::Action::Refuse:
        err << "fifteen: " << commandLine.refusal << " (try 'fifteen --help')\n";
        return 2;
    }
    // Reached only if the action holds none of the four values; the switch has no default.
    return std::nullopt;
}

} // namespace fifteen
