// Draws the game's pictures and icons into an assets folder:
//   make_pictures <assets folder> [<preview folder>]
// The preview folder gets every picture as PNG and the board with all
// fifteen tiles in place, for a person to judge the look.

#include "fonts.h"
#include "jpeg_file.h"
#include "palette.h"
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace fifteen::pictures {
namespace {

constexpr int jpegQuality = 92;
constexpr std::array<int, 6> iconSizes{32, 48, 64, 128, 256, 512};

void save(const QImage& image, const QString& path) {
    if (!image.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
}

QImage composed(const QImage& board, const std::vector<QImage>& tiles) {
    QImage all = board;
    QPainter p(&all);
    for (int k = 1; k <= 15; ++k) {
        p.drawImage(gridLefts[(k - 1) % 4], gridTops[(k - 1) / 4], tiles[k - 1]);
    }
    return all;
}

void writeIcons(const QString& assets, const QString& preview) {
    for (const int size : iconSizes) {
        const QString folder = QString("%1/icons/hicolor/%2x%2/apps").arg(assets).arg(size);
        makeFolder(folder);
        const QImage icon = drawIcon(size);
        const QImage stored = size == 32 ? toPalette(icon, 256) : icon;
        save(stored, folder + "/fifteen.png");
        if (size == 32) save(stored, assets + "/icon32.png");
        if (!preview.isEmpty()) save(stored, QString("%1/icon%2.png").arg(preview).arg(size));
    }
}

// Every picture at one scale; the double-density ones are named as Qt names
// them, "board@2x.jpg" beside "board.jpg".
void writePictures(const QString& assets, const QString& preview, int scale) {
    const QString suffix = scale == 1 ? QString() : QString("@%1x").arg(scale);
    const auto store = [&](const QImage& image, const QString& name) {
        writeJpeg(image, assets + "/" + name + suffix + ".jpg", jpegQuality);
        if (!preview.isEmpty()) save(image, preview + "/" + name + suffix + ".png");
    };
    const QImage board = drawBoard(scale);
    store(board, "board");
    std::vector<QImage> tiles;
    for (int k = 1; k <= 15; ++k) {
        tiles.push_back(drawTile(k, scale));
        store(tiles.back(), QString("tile%1").arg(k));
    }
    store(drawTitle(scale), "title");
    store(drawWin(scale), "win");
    if (!preview.isEmpty()) save(composed(board, tiles), preview + "/composed" + suffix + ".png");
}

void writeAll(const QString& assets, const QString& preview) {
    makeFolder(assets);
    if (!preview.isEmpty()) makeFolder(preview);
    for (const int scale : {1, 2})
        writePictures(assets, preview, scale);
    writeIcons(assets, preview);
}

} // namespace
} // namespace fifteen::pictures

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_pictures <assets folder> [<preview folder>]\n";
        return 2;
    }
    try {
        fifteen::pictures::loadFonts();
        fifteen::pictures::writeAll(argv[1], argc == 3 ? QString(argv[2]) : QString());
    } catch (const std::exception& e) {
        std::cerr << "make_pictures: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
