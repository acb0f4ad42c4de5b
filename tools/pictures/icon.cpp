/*
 * Draws the square program icon at a requested pixel size: a blue gradient, a light border, the
 * name across the top and a large 15 below. Measures are fractions of the size, and both texts are
 * fitted as outlines into their boxes. Fonts must be loaded beforehand.
 */
#include "fonts.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace fifteen::pictures {
namespace {

// Text scaled to fill the box's width, at most its height, centred in it;
// drawn from outlines so that every size of the icon is crisp.
QPainterPath Fitted(const QString& text, const QFont& f, const QRectF& box) {
    // The font's pixel size only sets the precision of the outline, since the path is rescaled
    // anyway. The text must have visible ink, or the divisions below have a zero divisor.
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF b = path.boundingRect();
    const double scale = std::min(box.width() / b.width(), box.height() / b.height());
    QTransform t;
    // The calls take effect on the path in reverse order: its centre moves to the origin, it is
    // scaled there, then it moves to the centre of the box.
    t.translate(box.center().x(), box.center().y());
    t.scale(scale, scale);
    t.translate(-b.center().x(), -b.center().y());
    return t.map(path);
}

} // namespace

QImage DrawIcon(int size) {
    QImage icon(size, size, QImage::Format_RGB32);
    const double s = size;
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient blue(0, 0, 0, s);
    blue.setColorAt(0.0, QColor(40, 86, 200));
    blue.setColorAt(1.0, QColor(12, 40, 140));
    p.fillRect(icon.rect(), blue);
    // At least one pixel wide: size 32 gives 1 and size 256 gives 8. Insetting the rectangle by
    // half of this keeps the whole stroke inside the image.
    const double edge = std::max(1.0, s / 32.0);
    p.setPen(QPen(QColor(120, 170, 255), edge));
    p.drawRect(QRectF(edge / 2, edge / 2, s - edge, s - edge));
    p.setPen(Qt::NoPen);
    const QPainterPath name = Fitted("Fifteen", Font(Face::SansCondensedBold, 64),
                                     QRectF(s * 0.09, s * 0.07, s * 0.82, s * 0.22));
    p.fillPath(name, QColor(255, 224, 40));
    const QPainterPath numeral =
        Fitted("15", Font(Face::SansBold, 256), QRectF(s * 0.07, s * 0.36, s * 0.86, s * 0.56));
    // Half of this stroke, s / 32, shows outside the digits. The box leaves room for it beside the
    // border.
    p.strokePath(numeral,
                 QPen(QColor(70, 0, 0), s / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(numeral, QColor(232, 24, 24));
    return icon;
}

} // namespace fifteen::pictures
