#pragma once

// Writes a picture as the game's pictures are stored: baseline JPEG, three
// 8-bit colour components (YCbCr), a JFIF 1.02 header at 72 dots per inch.
// Qt's own JPEG writer chooses the header itself, so this goes through
// libjpeg directly.

#include <QImage>
#include <QString>

namespace fifteen::pictures {

// Throws std::runtime_error when the file cannot be written.
void WriteJpeg(const QImage& image, const QString& path, int quality);

} // namespace fifteen::pictures
