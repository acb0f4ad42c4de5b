// A graphical display that cannot be opened ends the game with one line on
// standard error, naming the display it tried, and exit code 1.
//
// Qt reports a display it cannot open only while the application object is
// created, as a fatal message after which it aborts, with lines of plugin
// advice before it, and the X library writes the server's refusal straight
// to standard error. So while the application is created, standard error
// is held in memory: on Qt's fatal message the game says its one line and
// ends; once the application stands, what was held is written out.
#pragma once

#include "platform_choice.h"

#include <string>

namespace fifteen {

// The displays that starting on `platforms` (Qt's list, ";" between names;
// empty for Qt's own default) tries, in words; `displayArgument` is the
// value of Qt's -display option, when given.
std::string DisplaysTried(const std::string& platforms, const SessionEnvironment& session,
                          const std::string& displayArgument);

// The one line that ends a game with no display to open, without its line
// end. Where only Wayland was tried and Qt has no Wayland platform (its
// plugin, from the package qt6-wayland, is not installed), the line names
// the package to install instead.
std::string NoDisplayMessage(const std::string& displaysTried, bool waylandPluginMissing);

// Holds standard error from its construction until Opened() or its end.
class DisplayOpening {
  public:
    explicit DisplayOpening(std::string displaysTried);
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

    // The application stands: what was held is written to standard error,
    // and everything goes there again.
    void Opened();
};

} // namespace fifteen
