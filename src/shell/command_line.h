// The program's command line. The game itself has no options: the program
// answers --help and --version as a Debian program does, hands Qt's own
// options (-platform, -display, -style and the rest) on to Qt, and refuses
// anything else. All of it is decided before Qt starts, so that neither an
// answer nor a refusal needs a display or shows a window.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace fifteen {

struct CommandLine {
    enum class Action { Play, Help, Version, Refuse };
    Action action = Action::Play;
    std::string refusal;  // why, for Refuse
    std::string platform; // the value of Qt's -platform, when given
    std::string display;  // the value of Qt's -display, when given
};

// The first argument that asks for help, the version or is refused decides;
// the rest only play on.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// Writes what the command line asks for (usage and version on `out`, a
// refusal as one line on `err`) and returns the exit code; nothing, and no
// code, when the game is to be played.
std::optional<int> Answer(const CommandLine& commandLine, std::ostream& out, std::ostream& err);

} // namespace fifteen
