#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <map>
#include <stdexcept>

namespace fifteen::pictures {
namespace {

const char* const fontDirectory = "/usr/share/fonts/truetype/dejavu/";

std::map<Face, QString>& families() {
    static std::map<Face, QString> loaded;
    return loaded;
}

QString load(const char* file) {
    const QString path = QString(fontDirectory) + file;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty()) throw std::runtime_error("cannot load the font " + path.toStdString());
    return names.front();
}

} // namespace

void loadFonts() {
    families()[Face::SerifBold] = load("DejaVuSerif-Bold.ttf");
    families()[Face::SerifBoldItalic] = load("DejaVuSerif-BoldItalic.ttf");
    families()[Face::SansBold] = load("DejaVuSans-Bold.ttf");
    families()[Face::SansCondensedBold] = load("DejaVuSansCondensed-Bold.ttf");
}

QFont font(Face face, int pixelSize) {
    QFont f(families().at(face));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setItalic(face == Face::SerifBoldItalic);
    f.setStretch(face == Face::SansCondensedBold ? QFont::SemiCondensed : QFont::Unstretched);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace fifteen::pictures
