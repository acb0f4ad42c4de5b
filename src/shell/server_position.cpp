/*
 * Two requests, each waited for, find the window: the first gives its root, the second turns the
 * window's own corner (0, 0) into that root's coordinates. A request that fails gives no position.
 */
#include "server_position.h"

#include "x_window_manager.h"

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace fifteen {

std::optional<QPoint> ServerPosition(const QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || !window.isVisible()) return std::nullopt;
    // winId() creates a native window for a widget that has none, so the visibility test comes
    // first.
    const auto id = static_cast<xcb_window_t>(window.winId());

    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!geometry) return std::nullopt;
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr),
        &std::free);
    if (!origin) return std::nullopt;
    // The server counts device pixels; Qt's coordinates are scaled.
    return (QPointF(origin->dst_x, origin->dst_y) / window.devicePixelRatioF()).toPoint();
}

} // namespace fifteen
