// The choice of Qt's platform from the session's environment.
#include "row_name.h"
#include "shell/platform_choice.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

// Checks which platform string ChooseQtPlatform gives for each session in the table. A row's
// session holds, in order, the player's own choice, the X display, the Wayland display and the
// session type. An X display alone gives xcb; with a Wayland display or a wayland session type
// beside it, the answer is xcb;wayland. The answer is empty once the player has chosen, or when no
// X display is set.
struct PlatformCase {
    const char* what;
    SessionEnvironment session;
    const char* platform;
};

void PrintTo(const PlatformCase& c, std::ostream* out) {
    *out << c.what;
}

class PlatformChoice : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformChoice, AnXServerWinsOverWaylandAndThePlayersChoiceOverBoth) {
    EXPECT_EQ(ChooseQtPlatform(GetParam().session), GetParam().platform);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoice,
    testing::Values(
        PlatformCase{"X11 session", {"", ":0", "", "x11"}, "xcb"},
        PlatformCase{"X server, no session type", {"", ":0", "", ""}, "xcb"},
        PlatformCase{
            "Wayland session with an X server", {"", ":0", "wayland-0", "wayland"}, "xcb;wayland"},
        PlatformCase{
            "Wayland display, no session type", {"", ":1", "wayland-0", ""}, "xcb;wayland"},
        PlatformCase{"Wayland session type only", {"", ":0", "", "wayland"}, "xcb;wayland"},
        PlatformCase{"Wayland without an X server", {"", "", "wayland-0", "wayland"}, ""},
        PlatformCase{"no display at all", {"", "", "", "tty"}, ""},
        PlatformCase{"the player's choice", {"wayland", ":0", "wayland-0", "wayland"}, ""},
        PlatformCase{"the player's offscreen", {"offscreen", ":0", "", "x11"}, ""}),
    test::RowNameFromWhat());

} // namespace
} // namespace fifteen
