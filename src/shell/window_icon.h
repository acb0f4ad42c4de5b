// The window's icon, in every size the icons come in (32 to 512 pixels), so
// that task switchers and dense screens show a sharp one.
//
// Handing the window system the large sizes costs more than the window takes
// to appear (the 512-pixel one alone about 12 ms on X11: decoded, converted
// and sent as one property). So the window starts with the 32-pixel icon and
// gets the whole set just after its first picture is on the screen.
//
// The window system keeps its own copy of every size it is given, so the
// game keeps none: the sizes are decoded from the built-in files each time
// they are asked for, and dropped. Decoded and kept, they would hold 1.4 MB
// (the 512-pixel one alone 1 MB) for as long as the game runs.
#pragma once

#include <QIcon>
#include <QWidget>

namespace fifteen {

// Every size of the icon, decoded only while it is being handed on.
QIcon FullWindowIcon();

// Gives `window` the 32-pixel icon now and the full set once it has first
// been drawn. Call it before the window is shown.
void SetWindowIcon(QWidget& window);

} // namespace fifteen
