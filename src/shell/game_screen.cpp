#include "game_screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <algorithm>

namespace fifteen {

namespace {

QPoint Centred(const QRect& area, QSize size) {
    return {area.left() + std::max(0, (area.width() - size.width()) / 2),
            area.top() + std::max(0, (area.height() - size.height()) / 2)};
}

// Only X11 tells a program where the pointer is before it has a window;
// elsewhere (Wayland) Qt's answer is a guess, and the compositor places the
// windows anyway.
QScreen* PointerScreen() {
    if (QGuiApplication::platformName().startsWith("wayland")) return nullptr;
    return QGuiApplication::screenAt(QCursor::pos());
}

} // namespace

GameScreen::GameScreen() : screen_(PointerScreen()) {}

QScreen& GameScreen::Screen() const {
    return screen_ ? *screen_ : *QGuiApplication::primaryScreen();
}

QPoint GameScreen::CentreOf(QSize size) const {
    return Centred(Screen().geometry(), size);
}

QPoint GameScreen::FreeCentreOf(QSize size) const {
    return Centred(Screen().availableGeometry(), size);
}

} // namespace fifteen
