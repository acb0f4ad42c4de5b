/*
 * Paints gold and plain lettering and the gold frame through a caller's QPainter. Text is first
 * turned into an outline path and centred by its bounding box, then laid down as shadow, optional
 * dark edge and fill, each layer covering part of the one before. The frame is built the same way,
 * with dark lines under gold ones. The functions draw in the painter's current units, and the
 * frame changes its pen and brush.
 */
#include "gold.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace fifteen::pictures {
namespace {

// Centres the ink itself rather than the baseline and advance width, so a lone digit sits in the
// true middle of its tile.
QPainterPath CentredText(const QString& text, const QFont& font, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path.translated(centre - path.boundingRect().center());
}

QLinearGradient GoldAcross(double top, double bottom) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0.0, QColor(255, 247, 196));
    g.setColorAt(0.35, QColor(244, 204, 96));
    g.setColorAt(0.52, QColor(196, 138, 34));
    g.setColorAt(0.70, QColor(226, 172, 62));
    g.setColorAt(1.0, QColor(255, 226, 138));
    return g;
}

void CastShadow(QPainter& p, const QPainterPath& path, double reach) {
    // A few faint copies stand in for a blur.
    for (int i = 3; i >= 1; --i) {
        // With a reach of 1.2 the copies lie 1.2, 0.8 and 0.4 down, and 0.8 times that to the
        // right. They overlap near the letter, so the shadow is darkest there and fades outwards.
        const double d = reach * i / 3.0;
        p.fillPath(path.translated(d * 0.8, d), QColor(20, 8, 0, 70));
    }
}

} // namespace

void DrawGoldText(QPainter& p, const QString& text, const QFont& font, QPointF centre,
                  double outline) {
    const QPainterPath path = CentredText(text, font, centre);
    const QRectF box = path.boundingRect();
    // The shadow grows with the edge so that it still shows beyond it: an outline of 1.3 gives a
    // reach of 2.68.
    CastShadow(p, path, outline * 1.6 + 0.6);
    // The pen is twice the outline because a stroke straddles its path. The fill drawn next hides
    // the inner half, leaving the requested width visible outside.
    p.strokePath(
        path, QPen(QColor(78, 44, 8), outline * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, GoldAcross(box.top(), box.bottom()));
}

void DrawPlainText(QPainter& p, const QString& text, const QFont& font, QPointF centre,
                   const QColor& colour) {
    const QPainterPath path = CentredText(text, font, centre);
    CastShadow(p, path, 1.2);
    p.fillPath(path, colour);
}

double TextWidth(const QString& text, const QFont& font) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path.boundingRect().width();
}

void DrawGoldBorder(QPainter& p, const QRectF& outer) {
    const QRectF band = outer.adjusted(3, 3, -3, -3);
    // One diagonal gradient serves both gold lines, so their highlights line up.
    QLinearGradient sweep(outer.topLeft(), outer.bottomRight());
    sweep.setColorAt(0.0, QColor(255, 236, 160));
    sweep.setColorAt(0.3, QColor(214, 158, 52));
    sweep.setColorAt(0.5, QColor(250, 214, 118));
    sweep.setColorAt(0.75, QColor(184, 126, 32));
    sweep.setColorAt(1.0, QColor(240, 196, 96));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(50, 26, 4, 200), 6.0));
    // Each dark line is a little wider than the gold one and shifted down and right, so it shows
    // as a shadow. It must be drawn first.
    p.drawRect(band.translated(1, 1));
    p.setPen(QPen(QBrush(sweep), 4.0));
    p.drawRect(band);
    const QRectF inner = band.adjusted(8, 8, -8, -8);
    p.setPen(QPen(QColor(50, 26, 4, 180), 2.0));
    p.drawRect(inner.translated(0.8, 0.8));
    p.setPen(QPen(QBrush(sweep), 1.4));
    p.drawRect(inner);
    for (const QPointF corner :
         {band.topLeft(), band.topRight(), band.bottomLeft(), band.bottomRight()}) {
        // The gradient's centre is moved up and left of the stud, which makes it look round and
        // lit from the top left.
        QRadialGradient stud(corner - QPointF(1.5, 1.5), 6.0);
        stud.setColorAt(0.0, QColor(255, 250, 214));
        stud.setColorAt(0.5, QColor(236, 186, 74));
        stud.setColorAt(1.0, QColor(140, 90, 20));
        p.setPen(QPen(QColor(60, 32, 6), 1.0));
        p.setBrush(stud);
        p.drawEllipse(corner, 5.0, 5.0);
    }
    // Clears the stud gradient so that it does not fill shapes the caller draws next. The pen is
    // left as the last stud set it.
    p.setBrush(Qt::NoBrush);
}

} // namespace fifteen::pictures
