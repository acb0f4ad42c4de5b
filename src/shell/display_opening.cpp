#include "display_opening.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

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

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

// Qt's message handler is one function for the whole process.
struct Holding {
    std::mutex mutex;
    bool active = false;
    std::string displaysTried;
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
};

Holding& TheHolding() {
    static Holding holding;
    return holding;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Holding& holding = TheHolding();
    std::unique_lock lock(holding.mutex);
    if (!holding.active) {
        lock.unlock();
        holding.previous(type, context, text);
        return;
    }
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage(holding.displaysTried).c_str());
        std::fflush(stderr);
        // The application is half made, so nothing of it is torn down.
        std::_Exit(1);
    }
    holding.held.push_back({type, context.category ? context.category : "", text});
    if (type == QtFatalMsg) {
        // Some other fatal fault: said as Qt says it, after what led to it.
        for (const HeldMessage& message : holding.held)
            holding.previous(message.type,
                             QMessageLogContext(nullptr, 0, nullptr, message.category.c_str()),
                             message.text);
    }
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

std::string NoDisplayMessage(const std::string& displaysTried) {
    return "fifteen: needs a graphical display it can open; " + displaysTried;
}

DisplayOpening::DisplayOpening(std::string displaysTried) {
    Holding& holding = TheHolding();
    const std::lock_guard lock(holding.mutex);
    holding.displaysTried = std::move(displaysTried);
    holding.active = true;
    holding.previous = qInstallMessageHandler(Hold);
}

DisplayOpening::~DisplayOpening() {
    Opened();
}

void DisplayOpening::Opened() {
    Holding& holding = TheHolding();
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(holding.mutex);
        if (!holding.active) return;
        holding.active = false;
        held = std::move(holding.held);
        holding.held.clear();
    }
    qInstallMessageHandler(holding.previous);
    for (const HeldMessage& message : held)
        holding.previous(message.type,
                         QMessageLogContext(nullptr, 0, nullptr, message.category.c_str()),
                         message.text);
}

} // namespace fifteen
