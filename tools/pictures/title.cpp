#include "decor.h"
#include "fonts.h"
#include "gold.h"
#include "pictures.h"

#include <QPainter>

namespace fifteen::pictures {

QImage drawTitle(double scale) {
    QImage title = woodPanel(QSize(titleWidth, titleHeight), 3, scale);
    QPainter p(&title);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = titleWidth / 2.0;
    drawEmblem(p, QRectF(cx - 48, 48, 96, 96));
    drawGoldText(p, "Fifteen", font(Face::SerifBold, 92), QPointF(cx, 218), 1.8);
    drawGoldRule(p, cx, 276, 150);
    drawPlainText(p, "the sliding puzzle", font(Face::SerifBoldItalic, 24), QPointF(cx, 306),
                  QColor(236, 206, 140));
    drawGoldRule(p, cx, 392, 170);
    drawPlainText(p, "Esc - exit     r - new game     click to start", font(Face::SansBold, 14),
                  QPointF(cx, 418), QColor(246, 222, 160));
    return title;
}

} // namespace fifteen::pictures
