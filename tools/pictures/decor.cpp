/*
 * Paints gold and wooden ornaments with QPainter: a laurel, a bordered panel, a rule with a
 * diamond, and an emblem of the fifteen-puzzle board. WoodPanel makes and returns an image of its
 * own, while the others draw on the caller's painter and leave pens or brushes changed on it.
 * Depth comes from the order of painting, with shadows and dark strokes laid down first and the
 * gold over them. Wood comes from WoodTexture at a given scale, while positions stay in unscaled
 * units.
 */
#include "decor.h"

#include "fonts.h"
#include "gold.h"
#include "wood.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QtMath>
#include <cmath>

namespace fifteen::pictures {
namespace {

QLinearGradient GoldSweep(QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0.0, QColor(150, 100, 24, 0));
    g.setColorAt(0.2, QColor(214, 160, 56));
    g.setColorAt(0.5, QColor(255, 232, 150));
    g.setColorAt(0.8, QColor(214, 160, 56));
    g.setColorAt(1.0, QColor(150, 100, 24, 0));
    return g;
}

// Each number takes its piece from another spot of the shared wood, so neighbours differ in grain:
// 9 starts at (3, 39), which is pixel (6, 78) at scale 2. Offsets stay below 60, so in the
// emblem's 120 by 120 wood a cell may be up to 61 wide before it runs over the edge.
void DrawMiniTile(QPainter& p, const QRectF& cell, int number, const QImage& wood) {
    // The source rectangle is in the wood's own pixels, finer at a larger scale.
    const QRectF piece(number * 7 % 60, number * 11 % 60, cell.width(), cell.height());
    const double scale = wood.devicePixelRatio();
    p.drawImage(cell, wood, QRectF(piece.topLeft() * scale, piece.size() * scale));
    p.setBrush(Qt::NoBrush);
    // Light on the left and top, dark on the right and bottom, makes the tile look raised. The
    // half-unit inset keeps the one-unit strokes inside the cell.
    p.setPen(QPen(QColor(255, 248, 230, 130), 1.0));
    p.drawLine(cell.bottomLeft() + QPointF(0.5, -0.5), cell.topLeft() + QPointF(0.5, 0.5));
    p.drawLine(cell.topLeft() + QPointF(0.5, 0.5), cell.topRight() + QPointF(-0.5, 0.5));
    p.setPen(QPen(QColor(70, 36, 10, 170), 1.0));
    p.drawLine(cell.topRight() + QPointF(-0.5, 0.5), cell.bottomRight() + QPointF(-0.5, -0.5));
    p.drawLine(cell.bottomRight() + QPointF(-0.5, -0.5), cell.bottomLeft() + QPointF(0.5, -0.5));
    const int size = static_cast<int>(cell.height() * 0.5);
    DrawPlainText(p, QString::number(number), Font(Face::SansBold, size), cell.center(),
                  QColor(110, 60, 18));
}

// One leaf, its base at base, pointing along angle (degrees, y down).
void DrawLeaf(QPainter& p, QPointF base, double angle, double length) {
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    leaf.cubicTo(length * 0.3, -length * 0.32, length * 0.75, -length * 0.25, length, 0);
    leaf.cubicTo(length * 0.75, length * 0.25, length * 0.3, length * 0.32, 0, 0);
    QTransform t;
    // Qt applies the later call to the points first: the leaf turns about its own base at the
    // origin and is then moved into place.
    t.translate(base.x(), base.y());
    t.rotate(angle);
    const QPainterPath placed = t.map(leaf);
    // The gradient spans the leaf as placed, so the light comes from the top left whichever way
    // the leaf points.
    QLinearGradient gold(placed.boundingRect().topLeft(), placed.boundingRect().bottomRight());
    gold.setColorAt(0.0, QColor(255, 238, 160));
    gold.setColorAt(0.6, QColor(222, 166, 56));
    gold.setColorAt(1.0, QColor(160, 106, 24));
    p.fillPath(placed.translated(1, 1.2), QColor(20, 8, 0, 110));
    p.fillPath(placed, gold);
    p.strokePath(placed, QPen(QColor(80, 46, 8), 0.8));
}

} // namespace

void DrawLaurel(QPainter& p, QPointF centre, double radius) {
    constexpr int leaves = 7;
    // Angles in degrees with y down: 90 is straight below the centre, and the
    // left branch climbs through 180 towards the top. The right branch is its
    // mirror image.
    for (const double mirror : {1.0, -1.0}) {
        const auto at = [&](double degrees) {
            const double a = qDegreesToRadians(degrees);
            return QPointF(centre.x() + mirror * std::cos(a) * radius,
                           centre.y() + std::sin(a) * radius);
        };
        // Mirroring left to right turns a direction a into 180 - a: the first outer leaf points
        // along 156 on the left branch and 24 on the right.
        const auto heading = [&](double degrees) { return mirror > 0 ? degrees : 180.0 - degrees; };
        QPainterPath stem;
        stem.moveTo(at(96));
        for (double d = 98; d <= 214; d += 2)
            stem.lineTo(at(d));
        // The wider dark stroke goes first and shows as an edge of 0.7 on either side of the gold
        // one.
        p.strokePath(stem, QPen(QColor(80, 46, 8), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.strokePath(stem, QPen(QColor(226, 172, 62), 1.6, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < leaves; ++i) {
            const double d = 104 + i * 16.0;
            // The direction in which the branch climbs: at 180, the far left, it is 270, straight
            // up with y down. Taking 38 away turns a leaf outwards, adding 30 turns its partner
            // inwards. Lengths shrink from 18 to 13.2 towards the tip and do not follow the
            // radius.
            const double tangent = d + 90.0;
            const double length = 18.0 - i * 0.8;
            DrawLeaf(p, at(d), heading(tangent - 38.0), length);
            DrawLeaf(p, at(d + 5), heading(tangent + 30.0), length * 0.85);
        }
    }
}

QImage WoodPanel(QSize size, std::uint32_t seed, double scale) {
    QImage panel = WoodTexture(size, DarkWood(), seed, scale);
    AddSheen(panel, 0.9);
    QPainter p(&panel);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is drawn after the sheen, which therefore does not touch the gold. It is measured
    // from `size`, since panel.size() would count device pixels.
    DrawGoldBorder(p, QRectF(QPointF(0, 0), QSizeF(size)).adjusted(6, 6, -6, -6));
    return panel;
}

void DrawGoldRule(QPainter& p, double centreX, double y, double halfWidth) {
    const QPointF left(centreX - halfWidth, y);
    const QPointF right(centreX + halfWidth, y);
    p.setPen(QPen(QColor(30, 14, 2, 150), 2.0));
    p.drawLine(left + QPointF(1, 1), right + QPointF(1, 1));
    p.setPen(QPen(QBrush(GoldSweep(left, right)), 1.6));
    p.drawLine(left, right);
    const QPolygonF diamond(
        {{centreX, y - 5}, {centreX + 7, y}, {centreX, y + 5}, {centreX - 7, y}});
    p.setPen(QPen(QColor(70, 40, 6), 1.0));
    p.setBrush(QColor(240, 198, 92));
    p.drawPolygon(diamond);
    // Resets the brush so that outlines the caller draws next are not filled; the pen stays as set
    // for the diamond.
    p.setBrush(Qt::NoBrush);
}

// Expects a square, as cells and gaps are derived from the width alone. At a width of 200 the
// frame is 14, the gap 5 and the cell 36.75: two frames, five gaps and four cells add up to 200
// again.
void DrawEmblem(QPainter& p, const QRectF& r) {
    const double frame = r.width() * 0.07;
    const double gap = r.width() * 0.025;
    const double cell = (r.width() - 2 * frame - 5 * gap) / 4.0;
    p.setPen(QPen(QColor(60, 32, 6), 1.0));
    QLinearGradient rim(r.topLeft(), r.bottomRight());
    rim.setColorAt(0.0, QColor(255, 232, 150));
    rim.setColorAt(0.5, QColor(200, 142, 40));
    rim.setColorAt(1.0, QColor(246, 206, 110));
    p.setBrush(rim);
    p.drawRoundedRect(r, frame * 0.6, frame * 0.6);
    const QRectF field = r.adjusted(frame, frame, -frame, -frame);
    p.setBrush(QColor(34, 15, 6));
    p.drawRect(field);
    const QImage wood =
        WoodTexture(QSize(120, 120), LightWood(), 77, p.device()->devicePixelRatio());
    // Tiles run row by row from zero-based columns and rows: 6 lands in column 1, row 1, and 15 in
    // column 2, row 3. The sixteenth place is left as bare dark field, the puzzle's gap.
    for (int k = 1; k <= 15; ++k) {
        const double x = field.left() + gap + ((k - 1) % 4) * (cell + gap);
        const double y = field.top() + gap + ((k - 1) / 4) * (cell + gap);
        DrawMiniTile(p, QRectF(x, y, cell, cell), k, wood);
    }
}

} // namespace fifteen::pictures
