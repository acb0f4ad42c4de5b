#include "display_opening.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace fifteen {

namespace {

std::string OneDisplay(std::string_view platform, const SessionEnvironment& session,
                       const std::string& displayArgument) {
    // A platform may carry options after a colon ("xcb:...").
    const std::string_view name = platform.substr(0, platform.find(':'));
    if (name == "xcb") {
        const std::string& display = displayArgument.empty() ? session.display : displayArgument;
        return display.empty() ? "the X display (DISPLAY is not set)" : "the X display " + display;
    }
    if (name.starts_with("wayland"))
        return "the Wayland display " +
               (session.waylandDisplay.empty() ? std::string("wayland-0") : session.waylandDisplay);
    return "Qt's platform " + std::string(name);
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Qt's message handler is one function for the whole process, so the
// holding is too.
struct Holding {
    bool active = false;
    bool waylandPluginMissing = false; // Qt said it has no Wayland platform
    std::string displaysTried;
    int standardError = -1; // the real one, while fd 2 is the held copy
    int held = -1;
    QtMessageHandler previous = nullptr;
};

Holding& TheHolding() {
    static Holding holding;
    return holding;
}

// Standard error back where it was, with what was held written to it.
void Release(Holding& holding) {
    if (holding.standardError < 0) return;
    std::fflush(stderr);
    dup2(holding.standardError, STDERR_FILENO);
    close(holding.standardError);
    holding.standardError = -1;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(holding.held, buffer, sizeof buffer, at);
        if (got <= 0) break;
        WriteAll(STDERR_FILENO, std::string_view(buffer, static_cast<std::size_t>(got)));
        at += got;
    }
    close(holding.held);
    holding.held = -1;
}

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Holding& holding = TheHolding();
    if (holding.active &&
        text.startsWith(QStringLiteral("Could not find the Qt platform plugin \"wayland")))
        holding.waylandPluginMissing = true;
    if (type == QtFatalMsg && holding.active && text.contains(QStringLiteral("platform plugin"))) {
        const int out = holding.standardError >= 0 ? holding.standardError : STDERR_FILENO;
        WriteAll(out, NoDisplayMessage(holding.displaysTried, holding.waylandPluginMissing) + "\n");
        // The application is half made, so nothing of it is torn down.
        std::_Exit(1);
    }
    // Any other fatal fault is said as Qt says it, after what led to it.
    if (type == QtFatalMsg) Release(holding);
    // Qt hands back its own handler when none was installed: never null once
    // Watch is in place, but the analyzer cannot know that.
    if (holding.previous) holding.previous(type, context, text);
}

} // namespace

std::string DisplaysTried(const std::string& platforms, const SessionEnvironment& session,
                          const std::string& displayArgument) {
    std::string list = platforms;
    if (list.empty()) {
        if (!displayArgument.empty() || !session.display.empty())
            list = "xcb";
        else if (!session.waylandDisplay.empty())
            list = "wayland";
        else
            return "DISPLAY and WAYLAND_DISPLAY are not set";
    }
    std::string tried = "tried ";
    std::string_view rest = list;
    for (bool first = true; !rest.empty(); first = false) {
        const std::size_t end = rest.find(';');
        if (!first) tried += " and ";
        tried += OneDisplay(rest.substr(0, end), session, displayArgument);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return tried;
}

std::string NoDisplayMessage(const std::string& displaysTried, bool waylandPluginMissing) {
    // Only Wayland tried, and Qt cannot speak it at all: the display is not
    // at fault.
    if (waylandPluginMissing && displaysTried.find("the X display") == std::string::npos)
        return "fifteen: needs Qt's Wayland platform to open a Wayland display; install the "
               "package qt6-wayland (" +
               displaysTried + ")";
    return "fifteen: needs a graphical display it can open; " + displaysTried;
}

DisplayOpening::DisplayOpening(std::string displaysTried) {
    Holding& holding = TheHolding();
    holding.displaysTried = std::move(displaysTried);
    holding.active = true;
    std::fflush(stderr);
    // Held in memory, not in a file: the game writes no file. Where that
    // cannot be had, standard error stays as it is.
    holding.held = memfd_create("fifteen-start", MFD_CLOEXEC);
    if (holding.held >= 0) {
        holding.standardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (holding.standardError >= 0) {
            dup2(holding.held, STDERR_FILENO);
        } else {
            close(holding.held);
            holding.held = -1;
        }
    }
    holding.previous = qInstallMessageHandler(Watch);
}

DisplayOpening::~DisplayOpening() {
    Opened();
}

void DisplayOpening::Opened() {
    Holding& holding = TheHolding();
    if (!holding.active) return;
    holding.active = false;
    qInstallMessageHandler(holding.previous);
    Release(holding);
}

} // namespace fifteen
