// How a screen reader sees the game, through Qt's accessibility (on the
// desktop's accessibility bus once a screen reader runs, or with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1):
//
// - the window: a frame named by the game's title;
// - each tile: a button named by its number and described by its place on
//   the board ("row 2, column 3"; no place while it stands off the grid),
//   whose press does what a left click on it does;
// - the title picture: a button named and described by its own words, whose
//   press takes it away as a click does; the win picture and the board:
//   pictures named by what they show.
//
// A picture that another one covers (every tile under the title) is not
// showing, and its press does nothing: no click can reach it. Places and
// positions follow the tiles as they move, and a move is announced. Nothing takes the keyboard
// focus: typed characters stay the game's, so Tab moves nowhere.
#pragma once

namespace fifteen {

class TForm1;

// Gives the window and its pictures the interfaces above; call once its
// pictures are made.
void MakeAccessible(TForm1& window);

} // namespace fifteen
