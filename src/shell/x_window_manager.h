// The X server the game's windows are on, and its window manager as far as
// a box's placement depends on it.
#pragma once

struct xcb_connection_t;

namespace fifteen {

// The game's connection to its X server; null on any other platform, also
// on one that offers Qt's X11 interface without an X server (offscreen).
xcb_connection_t* X11Connection();

// Whether the game is on an X server whose window manager is weston's (the
// one of its XWayland). That manager puts a window transient for a mapped
// one wherever its shell likes, the asked place unheard, and a window that
// belongs to no mapped one where the window was created: it heeds no move
// made after that, before the window maps or after.
bool UnderWestonsWindowManager();

} // namespace fifteen
