#include "decor.h"
#include "fonts.h"
#include "gold.h"
#include "pictures.h"

#include <QPainter>

namespace fifteen::pictures {

QImage drawWin(double scale) {
    QImage win = woodPanel(QSize(winSize, winSize), 5, scale);
    QPainter p(&win);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = winSize / 2.0;
    const QColor cream(240, 214, 152);
    drawGoldText(p, "Congratulations!", font(Face::SerifBold, 36), QPointF(cx, 62), 1.3);
    drawPlainText(p, "You solved it!", font(Face::SerifBoldItalic, 24), QPointF(cx, 104), cream);
    drawLaurel(p, QPointF(cx, 172), 74);
    drawEmblem(p, QRectF(cx - 48, 124, 96, 96));
    drawGoldText(p, "Fifteen", font(Face::SerifBold, 64), QPointF(cx, 286), 1.5);
    drawPlainText(p, "A game by the Fifteen team", font(Face::SansBold, 14), QPointF(cx, 336),
                  cream);
    drawPlainText(p, "Made with Qt, SDL and FluidSynth", font(Face::SansBold, 14), QPointF(cx, 358),
                  cream);
    drawGoldRule(p, cx, 388, 150);
    drawPlainText(p, "Press Enter to play on", font(Face::SansBold, 15), QPointF(cx, 415),
                  QColor(250, 230, 170));
    return win;
}

} // namespace fifteen::pictures
