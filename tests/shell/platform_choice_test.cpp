// The choice of Qt's platform from the session's environment.
#include "shell/platform_choice.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

TEST(PlatformChoice, AnXServerWinsOverWaylandAndThePlayersChoiceOverBoth) {
    struct Case {
        const char* what;
        SessionEnvironment session;
        const char* platform;
    };
    // The session's strings are the player's choice, the X display, the Wayland display and the
    // session type. "xcb;wayland" puts X first and keeps Wayland as the fallback. An empty result
    // leaves the platform to Qt, which is also the answer when the player has already chosen one,
    // whatever displays there are.
    const Case cases[] = {
        {"X11 session", {"", ":0", "", "x11"}, "xcb"},
        {"X server, no session type", {"", ":0", "", ""}, "xcb"},
        {"Wayland session with an X server", {"", ":0", "wayland-0", "wayland"}, "xcb;wayland"},
        {"Wayland display, no session type", {"", ":1", "wayland-0", ""}, "xcb;wayland"},
        {"Wayland session type only", {"", ":0", "", "wayland"}, "xcb;wayland"},
        {"Wayland without an X server", {"", "", "wayland-0", "wayland"}, ""},
        {"no display at all", {"", "", "", "tty"}, ""},
        {"the player's choice", {"wayland", ":0", "wayland-0", "wayland"}, ""},
        {"the player's offscreen", {"offscreen", ":0", "", "x11"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseQtPlatform(c.session), c.platform) << c.what;
}

} // namespace
} // namespace fifteen
