/*
 * Identifies the window manager over Qt's own X connection: names become atoms, a property on the
 * root leads to the manager's window, and that window's name decides. Each request waits for its
 * reply, and one that fails makes the answer no.
 */
#include "x_window_manager.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace fifteen {

namespace {

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto length = static_cast<uint16_t>(std::strlen(name));
    // The 1 asks only for an atom that exists; a name nobody has registered gives XCB_ATOM_NONE
    // and is not created.
    const xcb_intern_atom_cookie_t asked = xcb_intern_atom(connection, 1, length, name);
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, asked, nullptr),
                                               &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property's value, up to 256 bytes; empty when the window has none of
// that type, or is gone.
std::string Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type) {
    // The length counts four-byte units, so 64 of them make the 256 bytes.
    const xcb_get_property_cookie_t asked =
        xcb_get_property(connection, 0, window, property, type, 0, 64);
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, asked, nullptr),
                                                &std::free);
    if (!reply) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return {bytes, bytes + xcb_get_property_value_length(reply.get())};
}

} // namespace

// The connection stays Qt's: callers borrow it and must not disconnect it.
xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

bool UnderWestonsWindowManager() {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    // A zero atom must not go further: as a property type it would match any type.
    if (screen == nullptr || check == XCB_ATOM_NONE || name == XCB_ATOM_NONE ||
        utf8 == XCB_ATOM_NONE)
        return false;

    // The manager names itself on a window of its own that the root names.
    const std::string supporting = Property(connection, screen->root, check, XCB_ATOM_WINDOW);
    xcb_window_t manager = XCB_WINDOW_NONE;
    // A window id is exactly four bytes, so a missing property, which reads as empty, stops here.
    if (supporting.size() != sizeof manager) return false;
    std::memcpy(&manager, supporting.data(), sizeof manager);
    // If the root still names a window that is gone, the name reads as empty and does not match.
    return Property(connection, manager, name, utf8) == "Weston WM";
}

} // namespace fifteen
