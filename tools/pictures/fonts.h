#pragma once

// The lettering comes from the DejaVu files themselves (fonts-dejavu-core),
// loaded by path, so the pictures do not depend on which fonts the system's
// font configuration would pick.

#include <QFont>
#include <QString>

namespace fifteen::pictures {

enum class Face { SerifBold, SerifBoldItalic, SansBold, SansCondensedBold };

// Loads the faces; throws std::runtime_error naming a file that cannot be loaded.
void LoadFonts();

// A face at a pixel size, unhinted so that outlines keep their true shapes.
QFont Font(Face face, int pixelSize);

} // namespace fifteen::pictures
