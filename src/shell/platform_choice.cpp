#include "platform_choice.h"

#include <QString>

namespace fifteen {

std::string ChooseQtPlatform(const SessionEnvironment& session) {
    if (!session.qtPlatform.empty() || session.display.empty()) return {};
    const bool wayland = !session.waylandDisplay.empty() || session.sessionType == "wayland";
    // Should the X server refuse the game, a Wayland session still shows it.
    return wayland ? "xcb;wayland" : "xcb";
}

SessionEnvironment CurrentSession() {
    const auto variable = [](const char* name) { return qEnvironmentVariable(name).toStdString(); };
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("XDG_SESSION_TYPE")};
}

} // namespace fifteen
