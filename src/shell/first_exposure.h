// The moment a window's first picture is on the screen: things the window
// must not wait for (the larger icons, the sound module) start from there.
#pragma once

#include <QWidget>
#include <functional>

namespace fifteen {

// Runs `then` once, just after `window`'s own first exposure has been
// handled. Qt paints the window while it handles that event, so by then the
// picture has gone to the screen. Other windows shown before it (a message
// box raised while the window is built) do not count. Call it before the
// window is shown.
void AfterFirstExposure(QWidget& window, std::function<void()> then);

} // namespace fifteen
