#include "pictures.h"
#include "wood.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace fifteen::pictures {
namespace {

// Each recess is two pixels wider than a tile on every side; what is left
// between neighbouring recesses are the raised bars.
constexpr int RecessMargin = 2;

// The groove that separates the frame from the field of recesses and bars,
// half a bar's width outside the outermost recesses.
constexpr QRectF Groove(15.5, 13.5, 428, 428);

// The frame's side pieces have their grain running up and down and meet the
// top and bottom pieces in mitres, as a joiner would make them.
void DrawFrameSides(QPainter& p, double scale) {
    p.setRenderHint(QPainter::Antialiasing);
    const QImage across = WoodTextureAcross(QSize(BoardWidth, BoardHeight), DarkWood(), 2, scale);
    const double w = BoardWidth;
    const double h = BoardHeight;
    const QPolygonF left({{0, 0}, Groove.topLeft(), Groove.bottomLeft(), {0, h}});
    const QPolygonF right({{w, 0}, Groove.topRight(), Groove.bottomRight(), {w, h}});
    for (const QPolygonF& side : {left, right}) {
        QPainterPath clip;
        clip.addPolygon(side);
        p.save();
        p.setClipPath(clip);
        p.drawImage(0, 0, across);
        p.restore();
    }
    p.setPen(QPen(QColor(20, 8, 2, 120), 1.0));
    for (const QPointF corner :
         {Groove.topLeft(), Groove.topRight(), Groove.bottomLeft(), Groove.bottomRight()}) {
        const QPointF outer(corner.x() < w / 2 ? 0 : w, corner.y() < h / 2 ? 0 : h);
        p.drawLine(outer, corner);
    }
}

void DrawOuterBevel(QPainter& p) {
    const QRectF r(0, 0, BoardWidth, BoardHeight);
    for (int i = 0; i < 4; ++i) {
        const double inset = i + 0.5;
        const int light = 90 - i * 22;
        const int dark = 150 - i * 35;
        p.setPen(QPen(QColor(255, 226, 180, light), 1.0));
        p.drawLine(QPointF(inset, r.bottom() - inset), QPointF(inset, inset));
        p.drawLine(QPointF(inset, inset), QPointF(r.right() - inset, inset));
        p.setPen(QPen(QColor(10, 4, 0, dark), 1.0));
        p.drawLine(QPointF(r.right() - inset, inset),
                   QPointF(r.right() - inset, r.bottom() - inset));
        p.drawLine(QPointF(r.right() - inset, r.bottom() - inset),
                   QPointF(inset, r.bottom() - inset));
    }
}

void DrawGroove(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(12, 5, 1, 200), 1.0));
    p.drawRect(Groove);
    p.setPen(QPen(QColor(255, 222, 170, 70), 1.0));
    p.drawRect(Groove.translated(1, 1));
}

// A recess: a darker floor in the wood's shadow, its top and left walls
// throwing shade inwards and its lower edges catching a little light.
void DrawRecess(QPainter& p, const QRectF& r) {
    p.fillRect(r, QColor(16, 6, 2, 140));
    QLinearGradient fromTop(0, r.top(), 0, r.top() + 12);
    fromTop.setColorAt(0.0, QColor(0, 0, 0, 200));
    fromTop.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 12), fromTop);
    QLinearGradient fromLeft(r.left(), 0, r.left() + 12, 0);
    fromLeft.setColorAt(0.0, QColor(0, 0, 0, 180));
    fromLeft.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(r.left(), r.top(), 12, r.height()), fromLeft);
    QLinearGradient floorLight(r.topLeft(), r.bottomRight());
    floorLight.setColorAt(0.6, QColor(255, 220, 170, 0));
    floorLight.setColorAt(1.0, QColor(255, 220, 170, 22));
    p.fillRect(r, floorLight);
    p.setPen(QPen(QColor(8, 3, 0, 220), 1.0));
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // The lit faces of the bars beyond the recess's lower and right edges.
    p.setPen(QPen(QColor(255, 226, 180, 75), 1.0));
    p.drawLine(QPointF(r.left() + 1, r.bottom() + 0.5), QPointF(r.right() + 0.5, r.bottom() + 0.5));
    p.drawLine(QPointF(r.right() + 0.5, r.top() + 1), QPointF(r.right() + 0.5, r.bottom() + 0.5));
}

} // namespace

QImage DrawBoard(double scale) {
    QImage board = WoodTexture(QSize(BoardWidth, BoardHeight), DarkWood(), 1, scale);
    {
        QPainter frame(&board);
        DrawFrameSides(frame, scale);
    }
    // The polish lies on the frame and bars; in the recesses it is in shade.
    AddSheen(board, 1.0);
    QPainter p(&board);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGroove(p);
    for (const int top : GridTops) {
        for (const int left : GridLefts) {
            DrawRecess(p, QRectF(left - RecessMargin, top - RecessMargin,
                                 TileSize + 2 * RecessMargin, TileSize + 2 * RecessMargin));
        }
    }
    DrawOuterBevel(p);
    return board;
}

} // namespace fifteen::pictures
