// The words for the displays a start tried, in the line of a game that
// could open none.
#include "shell/display_opening.h"

#include <gtest/gtest.h>

namespace fifteen {
namespace {

// The session's four strings are the player's own platform choice, the X display, the Wayland
// display and the session type, in that order. The platforms are Qt's list, separated by
// semicolons and tried from left to right.
struct TriedCase {
    const char* name;
    const char* platforms;
    SessionEnvironment session;
    const char* displayArgument;
    const char* tried;
};

void PrintTo(const TriedCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class DisplaysTriedFor : public ::testing::TestWithParam<TriedCase> {};

TEST_P(DisplaysTriedFor, NameTheDisplaysOfThePlatformsInOrder) {
    const TriedCase& c = GetParam();
    EXPECT_EQ(DisplaysTried(c.platforms, c.session, c.displayArgument), c.tried);
}

// A display given as an argument replaces the session's X display, so ":7" is named and not ":5".
// Wayland without a named display is reported under its default, wayland-0. Anything after a colon
// in a platform is its options and is left out: "eglfs:size=800x600" becomes "eglfs". With no
// platforms listed, the words come from whichever display the session names, and if it names none,
// the line says that both variables are unset.
INSTANTIATE_TEST_SUITE_P(
    NoDisplay, DisplaysTriedFor,
    ::testing::Values(
        TriedCase{"XServer", "xcb", {"", ":5", "", ""}, "", "tried the X display :5"},
        TriedCase{"DisplayOption", "xcb", {"", ":5", "", ""}, ":7", "tried the X display :7"},
        TriedCase{"WaylandSession",
                  "xcb;wayland",
                  {"", ":0", "wayland-1", "wayland"},
                  "",
                  "tried the X display :0 and the Wayland display wayland-1"},
        TriedCase{"WaylandsDefaultSocket",
                  "wayland",
                  {"", "", "", "wayland"},
                  "",
                  "tried the Wayland display wayland-0"},
        TriedCase{"XWithoutDisplay",
                  "xcb",
                  {"xcb", "", "", ""},
                  "",
                  "tried the X display (DISPLAY is not set)"},
        TriedCase{"OtherPlatformWithOptions",
                  "eglfs:size=800x600",
                  {"eglfs:size=800x600", "", "", ""},
                  "",
                  "tried Qt's platform eglfs"},
        TriedCase{"QtsDefaultOnX", "", {"", ":2", "", ""}, "", "tried the X display :2"},
        TriedCase{"QtsDefaultOnWayland",
                  "",
                  {"", "", "wayland-2", ""},
                  "",
                  "tried the Wayland display wayland-2"},
        TriedCase{"NothingNamed",
                  "",
                  {"", "", "", "tty"},
                  "",
                  "DISPLAY and WAYLAND_DISPLAY are not set"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(NoDisplayMessage, NamesThePackageWhereOnlyWaylandWasTriedWithoutItsPlugin) {
    EXPECT_EQ(NoDisplayMessage("tried the Wayland display wl-74", true),
              "fifteen: needs Qt's Wayland platform to open a Wayland display; install the "
              "package qt6-wayland (tried the Wayland display wl-74)");
    EXPECT_EQ(NoDisplayMessage("tried the Wayland display wl-74", false),
              "fifteen: needs a graphical display it can open; tried the Wayland display wl-74");
    EXPECT_EQ(NoDisplayMessage("tried the X display :0 and the Wayland display wl-74", true),
              "fifteen: needs a graphical display it can open; tried the X display :0 and the "
              "Wayland display wl-74");
}

} // namespace
} // namespace fifteen
