#include "platform_choice.h"

#include <cstdlib>

namespace fifteen {

std::string ChooseQtPlatform(const SessionEnvironment& session) {
    if (!session.qtPlatform.empty() || session.display.empty()) return {};
    const bool wayland = !session.waylandDisplay.empty() || session.sessionType == "wayland";
    // Should the X server refuse the game, a Wayland session still shows it.
    return wayland ? "xcb;wayland" : "xcb";
}

SessionEnvironment CurrentSession() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("XDG_SESSION_TYPE")};
}

} // namespace fifteen
