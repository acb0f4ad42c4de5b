// The monitor the game comes up on. On a desktop of several monitors the
// window and every box are centred on one of them, never across the seam:
// the one that holds the pointer as the game starts, where the player is
// looking, or the primary one where the pointer is on no monitor or its
// place cannot be told. With one monitor that is the whole desktop.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QSize>

namespace fifteen {

class GameScreen {
  public:
    // Chooses the monitor now.
    GameScreen();

    // The chosen monitor, or the primary one once it has gone.
    QScreen& Screen() const;
    // The top-left corner that centres a window of `size` on the whole
    // monitor, never above or left of it.
    QPoint CentreOf(QSize size) const;
    // The same on the part of the monitor that panels leave free, where a
    // dialog belongs.
    QPoint FreeCentreOf(QSize size) const;

  private:
    QPointer<QScreen> screen_;
};

} // namespace fifteen
