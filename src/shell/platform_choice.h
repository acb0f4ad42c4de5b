// Which of Qt's window-system platforms the game runs on.
//
// The game centres its window, and on native Wayland no program may place
// its own window. So where an X server is at hand, also inside a Wayland
// session (as GNOME and KDE offer one), the game runs on it; native Wayland
// is left for sessions without an X server. A player's own QT_QPA_PLATFORM
// always wins.
#pragma once

#include <string>

namespace fifteen {

// The session as the environment describes it; an unset variable is empty.
struct SessionEnvironment {
    std::string qtPlatform;     // QT_QPA_PLATFORM
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string sessionType;    // XDG_SESSION_TYPE
};

// The value for QT_QPA_PLATFORM, in Qt's own form (a list tried in order);
// empty to leave the choice to Qt.
std::string ChooseQtPlatform(const SessionEnvironment& session);

// The environment of this process.
SessionEnvironment CurrentSession();

} // namespace fifteen
