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

constexpr int JpegQuality = 92;
constexpr std::array<int, 6> IconSizes{32, 48, 64, 128, 256, 512};

// Qt picks the file format from the suffix of path.
void Save(const QImage& image, const QString& path) {
    if (!image.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
}

// Creates missing parent folders too, and succeeds when the folder already exists.
void MakeFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
}

// Lays the tiles on a copy of the board in solved order; tiles must hold all fifteen, tile k at
// index k - 1. Tile 7, for instance, goes to column 2 and row 1, at (235, 126). These are
// natural-size positions, which hold at double density because the image carries its device pixel
// ratio.
QImage Composed(const QImage& board, const std::vector<QImage>& tiles) {
    QImage all = board;
    QPainter p(&all);
    for (int k = 1; k <= 15; ++k) {
        p.drawImage(GridLefts[(k - 1) % 4], GridTops[(k - 1) / 4], tiles[k - 1]);
    }
    return all;
}

void WriteIcons(const QString& assets, const QString& preview) {
    for (const int size : IconSizes) {
        // Both %2 marks are filled by the one size, giving for example icons/hicolor/48x48/apps.
        const QString folder = QString("%1/icons/hicolor/%2x%2/apps").arg(assets).arg(size);
        MakeFolder(folder);
        const QImage icon = DrawIcon(size);
        // Only the 32-pixel icon is reduced to a palette. It is also stored a second time, as
        // icon32.png at the top of the assets folder.
        const QImage stored = size == 32 ? ToPalette(icon, 256) : icon;
        Save(stored, folder + "/fifteen.png");
        if (size == 32) Save(stored, assets + "/icon32.png");
        if (!preview.isEmpty()) Save(stored, QString("%1/icon%2.png").arg(preview).arg(size));
    }
}

// Every picture at one scale; the double-density ones are named as Qt names
// them, "board@2x.jpg" beside "board.jpg".
void WritePictures(const QString& assets, const QString& preview, int scale) {
    const QString suffix = scale == 1 ? QString() : QString("@%1x").arg(scale);
    // Sends each picture to the assets as JPEG and, if a preview is wanted, the same image to the
    // preview folder as lossless PNG.
    const auto store = [&](const QImage& image, const QString& name) {
        WriteJpeg(image, assets + "/" + name + suffix + ".jpg", JpegQuality);
        if (!preview.isEmpty()) Save(image, preview + "/" + name + suffix + ".png");
    };
    const QImage board = DrawBoard(scale);
    store(board, "board");
    // Kept after storing because the composed preview needs the whole set.
    std::vector<QImage> tiles;
    for (int k = 1; k <= 15; ++k) {
        tiles.push_back(DrawTile(k, scale));
        store(tiles.back(), QString("tile%1").arg(k));
    }
    store(DrawTitle(scale), "title");
    store(DrawWin(scale), "win");
    if (!preview.isEmpty()) Save(Composed(board, tiles), preview + "/composed" + suffix + ".png");
}

// Makes the folders first, since the code that writes the pictures does not. An empty preview path
// means no preview.
void WriteAll(const QString& assets, const QString& preview) {
    MakeFolder(assets);
    if (!preview.isEmpty()) MakeFolder(preview);
    for (const int scale : {1, 2})
        WritePictures(assets, preview, scale);
    WriteIcons(assets, preview);
}

} // namespace
} // namespace fifteen::pictures

int main(int argc, char** argv) {
    // Must exist before any font is loaded. Qt also removes the options it recognises from argc
    // and argv, so the count is checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_pictures <assets folder> [<preview folder>]\n";
        return 2;
    }
    try {
        fifteen::pictures::LoadFonts();
        // Fonts come first because the drawing code looks them up. Any failure below surfaces here
        // as an exception and gives exit code 1, while wrong usage gives 2.
        fifteen::pictures::WriteAll(argv[1], argc == 3 ? QString(argv[2]) : QString());
    } catch (const std::exception& e) {
        std::cerr << "make_pictures: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
