#pragma once

// Pieces shared by the title and win pictures.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <cstdint>

namespace fifteen::pictures {

// Dark polished wood inside a gold border, at the given scale (see
// pictures.h).
QImage WoodPanel(QSize size, std::uint32_t seed, double scale);

// A thin gold rule with a diamond in its middle, centred on (centreX, y).
void DrawGoldRule(QPainter& p, double centreX, double y, double halfWidth);

// A small board in the home arrangement, tiles 1 to 15 in order and the gap
// at the bottom right, filling the square r.
void DrawEmblem(QPainter& p, const QRectF& r);

// A gold laurel wreath: two leafy branches on a circle of the given radius
// that rise from the bottom and stay open at the top.
void DrawLaurel(QPainter& p, QPointF centre, double radius);

} // namespace fifteen::pictures
