#include "fonts.h"
#include "gold.h"
#include "pictures.h"
#include "wood.h"

#include <QPainter>
#include <QRadialGradient>

namespace fifteen::pictures {
namespace {

constexpr QColor Inlay(104, 62, 28);

// The tile's edges: lit from the top left, in shade at the bottom right.
void DrawBevel(QPainter& p) {
    const double s = TileSize;
    for (int i = 0; i < 3; ++i) {
        const double d = i + 0.5;
        p.setPen(QPen(QColor(255, 250, 235, 120 - i * 35), 1.0));
        p.drawLine(QPointF(d, s - d), QPointF(d, d));
        p.drawLine(QPointF(d, d), QPointF(s - d, d));
        p.setPen(QPen(QColor(60, 30, 8, 150 - i * 40), 1.0));
        p.drawLine(QPointF(s - d, d), QPointF(s - d, s - d));
        p.drawLine(QPointF(s - d, s - d), QPointF(d, s - d));
    }
}

// An inlaid line: a dark cut with a thin lit lip below and right of it.
void DrawInlaidRect(QPainter& p, const QRectF& r) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 244, 220, 110), 1.0));
    p.drawRoundedRect(r.translated(1, 1), 4, 4);
    p.setPen(QPen(Inlay, 2.2));
    p.drawRoundedRect(r, 4, 4);
}

void DrawCircle(QPainter& p, QPointF centre, double radius) {
    QRadialGradient dish(centre, radius);
    dish.setColorAt(0.0, QColor(150, 90, 36, 30));
    dish.setColorAt(0.8, QColor(120, 70, 24, 50));
    dish.setColorAt(1.0, QColor(90, 50, 15, 90));
    p.setBrush(dish);
    p.setPen(QPen(QColor(255, 244, 220, 110), 1.0));
    p.drawEllipse(centre + QPointF(1, 1), radius, radius);
    p.setPen(QPen(Inlay, 2.2));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Qt::NoBrush);
}

} // namespace

QImage DrawTile(int number, double scale) {
    // Every tile is cut from another part of the plank.
    QImage tile = WoodTexture(QSize(TileSize, TileSize), LightWood(),
                              static_cast<std::uint32_t>(100 + number * 17), scale);
    AddSheen(tile, 0.8);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(TileSize / 2.0, TileSize / 2.0);
    DrawInlaidRect(p, QRectF(7.5, 7.5, TileSize - 15, TileSize - 15));
    DrawCircle(p, centre, 35.0);
    DrawGoldText(p, QString::number(number), Font(Face::SerifBold, 44), centre, 1.3);
    DrawBevel(p);
    return tile;
}

} // namespace fifteen::pictures
