// Where the X server has a top-level window, asked of the server itself.
//
// Qt keeps its own copy of a window's position, and under a reparenting
// window manager that copy can be wrong: Qt reads the position while the
// manager has already put the window into its frame but not yet moved the
// frame into place, and the manager sends no word when it then does. Every
// later resize would carry that stale position and move the window. A resize
// that starts from the server's answer leaves the window where it is.
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace fifteen {

// The window's client origin on the desktop, in Qt's coordinates; nothing
// when the window is not shown on an X server (Wayland, offscreen).
std::optional<QPoint> ServerPosition(const QWidget& window);

} // namespace fifteen
