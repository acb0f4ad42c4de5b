// How a screen reader sees the game, through Qt's accessibility (on the
// desktop's accessibility bus, or with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1):
//
// - the window: a frame named by the game's title, whose children are the
//   board, the gap, the tiles from 1 to 15 (the reading order of the solved
//   board), the win picture and the title picture;
// - each tile: a button named by its number and described by its place on
//   the board ("row 2, column 3"; no place while it stands off the grid),
//   whose press does what a left click on it does;
// - the gap: a picture named by the word and its place ("gap, row 4, column
//   4"), so that reading the board line by line says where it is;
// - the title picture: a button named by its own words and described by
//   how to start, whose press takes it away as a click does; the win picture
//   and the board: pictures named by what they show.
//
// A picture that another one covers (every tile under the title) is not
// showing, and its press does nothing: no click can reach it; the reader is
// told whenever that changes. A press that comes right after a mouse click
// on the same picture is that click, told twice (a screen reader's click
// sends both), and does nothing more. Places and positions follow the tiles
// as they move.
//
// Announcements: a tile's move by a click or a press ("7, row 2, column 3"),
// and the win picture's words once it shows, where the focus does not go
// to it. Qt 6.8 has an announcement event for them; before it, they are a
// notification of the window's that shows anew for each.
#pragma once

namespace fifteen {

class TForm1;
class TImage;

// Gives the window and its pictures the interfaces above; call once its
// pictures are made.
void MakeAccessible(TForm1& window);

// A tile has moved by a click or a press.
void AnnounceMove(TImage& tile);

// Some picture was shown or hidden: tells the reader which pictures now show
// and which no longer do. True when the win picture has just come into
// sight.
bool TellShowing(TForm1& window);

// The win picture's words.
void AnnounceWin(TForm1& window);

// The keyboard play was switched on or off, which changes how the title
// says to start.
void TellKeyboardPlay(TForm1& window);

} // namespace fifteen
