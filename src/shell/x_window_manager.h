// The X window manager the game's windows are under, as far as a box's
// placement depends on it.
#pragma once

namespace fifteen {

// Whether the game is on an X server whose window manager is weston's (the
// one of its XWayland). That manager puts a window transient for a mapped
// one wherever its shell likes, the asked place unheard, and a window that
// belongs to no mapped one where the window was created: it heeds no move
// made after that, before the window maps or after.
bool UnderWestonsWindowManager();

} // namespace fifteen
