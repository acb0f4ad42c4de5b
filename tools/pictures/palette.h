#pragma once

// Reduces a picture to a palette of its own colours. Qt's conversion to an
// 8-bit palette falls back to a fixed colour cube as soon as a picture has
// more than 256 colours, which bands a small gradient badly.

#include <QImage>

namespace fifteen::pictures {

// The picture as Format_Indexed8 with at most maxColours palette entries,
// chosen by median cut over its pixels.
QImage ToPalette(const QImage& image, int maxColours);

} // namespace fifteen::pictures
