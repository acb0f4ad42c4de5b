#pragma once

// The game's pictures. Sizes and positions are in the pixels of a picture's
// natural size; scale says how many pixels of the image make one of those
// each way (1 for the natural size, 2 for screens of double density). The
// image carries the scale as its device pixel ratio, and every scale is
// drawn afresh at its own resolution. The board's recesses sit under the
// sixteen grid points where the tiles stand.

#include <QImage>
#include <array>

namespace fifteen::pictures {

inline constexpr int BoardWidth = 454;
inline constexpr int BoardHeight = 453;
inline constexpr int TileSize = 95;
inline constexpr int TitleWidth = 453;
inline constexpr int TitleHeight = 454;
inline constexpr int WinSize = 453;

// The top-left pixel of each grid column and row; slot k (1 to 16) stands
// in column (k - 1) % 4 and row (k - 1) / 4.
inline constexpr std::array<int, 4> GridLefts{21, 128, 235, 342};
inline constexpr std::array<int, 4> GridTops{19, 126, 233, 340};

QImage DrawBoard(double scale);

// Tile number 1 to 15.
QImage DrawTile(int number, double scale);

QImage DrawTitle(double scale);

QImage DrawWin(double scale);

// The icon at size x size pixels, in full colour.
QImage DrawIcon(int size);

} // namespace fifteen::pictures
