#pragma once

// Procedural wood: growth rings that wander along the board, fine fibres
// along the grain and a slow figure of lighter and darker patches, then a
// polish that catches the light.

#include <QColor>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace fifteen::pictures {

struct WoodLook {
    QColor early;       // the wide, light wood between the rings
    QColor late;        // the narrow, dark ring lines
    double ringSpacing; // pixels from one ring to the next
    double warp;        // how far, in pixels, the rings wander
    double rings;       // how dark the ring lines are against the early wood
    double figure;      // strength of the slow light and dark patches
};

// Dark polished walnut for the board and the title and win pictures.
WoodLook DarkWood();

// Light maple for the tiles.
WoodLook LightWood();

// A piece of wood of the given size whose grain runs along x. Each seed
// gives another piece of the same wood. At a scale above 1 the image has
// scale times as many pixels each way, with that device pixel ratio, and
// the grain is sampled that much finer: the same piece, drawn sharper.
QImage WoodTexture(QSize size, const WoodLook& look, std::uint32_t seed, double scale = 1.0);

// The same wood with its grain running along y.
QImage WoodTextureAcross(QSize size, const WoodLook& look, std::uint32_t seed, double scale = 1.0);

// A soft diagonal sheen over the whole image, as on a varnished surface lit
// from the top left.
void AddSheen(QImage& image, double strength);

} // namespace fifteen::pictures
