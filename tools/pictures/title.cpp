/*
 * Composes the title picture on a wood panel: emblem, name, subtitle and key hints, with gold
 * rules between. Positions are in natural-size pixels whatever the scale, and fonts must be loaded
 * first.
 */
#include "decor.h"
#include "fonts.h"
#include "gold.h"
#include "pictures.h"

#include <QPainter>

namespace fifteen::pictures {

QImage DrawTitle(double scale) {
    QImage title = WoodPanel(QSize(TitleWidth, TitleHeight), 3, scale);
    QPainter p(&title);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is centred on this line, 226.5.
    const double cx = TitleWidth / 2.0;
    DrawEmblem(p, QRectF(cx - 48, 48, 96, 96));
    DrawGoldText(p, "Fifteen", Font(Face::SerifBold, 92), QPointF(cx, 218), 1.8);
    DrawGoldRule(p, cx, 276, 150);
    DrawPlainText(p, "the sliding puzzle", Font(Face::SerifBoldItalic, 24), QPointF(cx, 306),
                  QColor(236, 206, 140));
    DrawGoldRule(p, cx, 392, 170);
    DrawPlainText(p, "Esc - exit     r - new game     click to start", Font(Face::SansBold, 14),
                  QPointF(cx, 418), QColor(246, 222, 160));
    return title;
}

} // namespace fifteen::pictures
