#include "wood.h"

#include "noise.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace fifteen::pictures {
namespace {

double MixChannel(int a, int b, double t) {
    return a + (b - a) * t;
}

QRgb WoodColour(const WoodLook& look, double dark, double shade) {
    const double t = std::clamp(dark, 0.0, 1.0);
    const auto channel = [&](int a, int b) {
        return static_cast<int>(std::clamp(MixChannel(a, b, t) * shade, 0.0, 255.0));
    };
    return qRgb(channel(look.early.red(), look.late.red()),
                channel(look.early.green(), look.late.green()),
                channel(look.early.blue(), look.late.blue()));
}

// How dark the wood is at (x, y): 0 the light early wood, 1 a ring line.
double Darkness(const WoodLook& look, double x, double y, std::uint32_t seed) {
    const double wander = FractalNoise(x / 110.0, y / 38.0, seed, 4) - 0.5;
    const double drift = FractalNoise(x / 260.0, y / 90.0, seed + 7, 3) - 0.5;
    const double r = (y + wander * look.warp * 2.0 + drift * look.warp * 3.0) / look.ringSpacing;
    const double ring = std::pow(0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * r), 6.0);
    const double fibre = FractalNoise(x / 30.0, y / 1.1, seed + 13, 2) - 0.5;
    const double figure = FractalNoise(x / 150.0, y / 16.0, seed + 29, 3) - 0.5;
    return 0.25 + ring * look.rings + fibre * 0.35 + figure * look.figure;
}

// Where a pixel of an image at the given scale samples the wood, in the
// pixels of the natural size: the finer pixels are centred on the point that
// the natural pixel they lie in samples, so both sizes show the same grain in
// the same place. At scale 1 this is the pixel's own index.
double SamplePoint(int pixel, double scale) {
    return (pixel + 0.5) / scale - 0.5;
}

} // namespace

WoodLook DarkWood() {
    return {QColor(106, 57, 28), QColor(32, 14, 6), 13.0, 9.0, 0.38, 1.1};
}

WoodLook LightWood() {
    return {QColor(238, 210, 166), QColor(184, 132, 80), 11.0, 6.0, 0.42, 0.7};
}

QImage WoodTexture(QSize size, const WoodLook& look, std::uint32_t seed, double scale) {
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // Offsetting by the seed takes each piece from another place in the log.
    const double offsetX = 1000.0 + (seed % 97U) * 211.0;
    const double offsetY = 1000.0 + (seed % 89U) * 157.0;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double px = SamplePoint(x, scale) + offsetX;
            const double py = SamplePoint(y, scale) + offsetY;
            const double shade = 0.94 + 0.12 * ValueNoise(px / 9.0, py / 0.8, seed + 41);
            line[x] = WoodColour(look, Darkness(look, px, py, seed), shade);
        }
    }
    return image;
}

QImage WoodTextureAcross(QSize size, const WoodLook& look, std::uint32_t seed, double scale) {
    QImage across =
        WoodTexture(size.transposed(), look, seed, scale).transformed(QTransform().rotate(90));
    across.setDevicePixelRatio(scale);
    return across;
}

void AddSheen(QImage& image, double strength) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // In the picture's own units: the painter scales them to its pixels.
    const QRectF r(QPointF(0, 0), image.deviceIndependentSize());
    QLinearGradient band(r.topLeft(), r.bottomRight());
    const auto white = [&](double alpha) {
        return QColor(255, 246, 230, static_cast<int>(alpha * strength * 255.0));
    };
    band.setColorAt(0.0, white(0.10));
    band.setColorAt(0.22, white(0.22));
    band.setColorAt(0.30, white(0.04));
    band.setColorAt(0.55, white(0.0));
    band.setColorAt(0.75, white(0.06));
    band.setColorAt(1.0, white(0.0));
    p.fillRect(r, band);
    QRadialGradient glow(r.width() * 0.3, r.height() * 0.25, r.width() * 0.8);
    glow.setColorAt(0.0, white(0.10));
    glow.setColorAt(1.0, white(0.0));
    p.fillRect(r, glow);
}

} // namespace fifteen::pictures
