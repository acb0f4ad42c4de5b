/*
 * Registers four DejaVu font files with Qt and hands out ready-made fonts by face. LoadFonts
 * records the family name Qt reports for each file in one shared map, and Font looks the name up
 * there, so LoadFonts has to run first.
 */
#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <map>
#include <stdexcept>

namespace fifteen::pictures {
namespace {

const char* const FontDirectory = "/usr/share/fonts/truetype/dejavu/";

// A function-local static, so the map is built on first use and lives until the program ends.
std::map<Face, QString>& Families() {
    static std::map<Face, QString> loaded;
    return loaded;
}

QString Load(const char* file) {
    const QString path = QString(FontDirectory) + file;
    const int id = QFontDatabase::addApplicationFont(path);
    // A negative id means Qt refused the file. Both that and a file without families end in the
    // same exception.
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty()) throw std::runtime_error("cannot load the font " + path.toStdString());
    return names.front();
}

} // namespace

void LoadFonts() {
    Families()[Face::SerifBold] = Load("DejaVuSerif-Bold.ttf");
    Families()[Face::SerifBoldItalic] = Load("DejaVuSerif-BoldItalic.ttf");
    Families()[Face::SansBold] = Load("DejaVuSans-Bold.ttf");
    Families()[Face::SansCondensedBold] = Load("DejaVuSansCondensed-Bold.ttf");
}

QFont Font(Face face, int pixelSize) {
    // at() throws std::out_of_range for a face that has not been loaded.
    QFont f(Families().at(face));
    f.setPixelSize(pixelSize);
    // The family name alone does not pick the cut, so weight, slant and stretch are set to match
    // the loaded file.
    f.setBold(true);
    f.setItalic(face == Face::SerifBoldItalic);
    f.setStretch(face == Face::SansCondensedBold ? QFont::SemiCondensed : QFont::Unstretched);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace fifteen::pictures
