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

inline constexpr int boardWidth = 454;
inline constexpr int boardHeight = 453;
inline constexpr int tileSize = 95;
inline constexpr int titleWidth = 453;
inline constexpr int titleHeight = 454;
inline constexpr int winSize = 453;

// The top-left pixel of each grid column and row; slot k (1 to 16) stands
// in column (k - 1) % 4 and row (k - 1) / 4.
inline constexpr std::array<int, 4> gridLefts{21, 128, 235, 342};
inline constexpr std::array<int, 4> gridTops{19, 126, 233, 340};

QImage drawBoard(double scale);

// Tile number 1 to 15.
QImage drawTile(int number, double scale);

QImage drawTitle(double scale);

QImage drawWin(double scale);

// The icon at size x size pixels, in full colour.
QImage drawIcon(int size);

} // namespace fifteen::pictures
