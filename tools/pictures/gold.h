#pragma once

// Gold lettering and gold borders: a metallic gradient with a dark outline
// and a cast shadow, so that gold stays legible on dark and on light wood.

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace fifteen::pictures {

// Draws text in gold, its tight outline centred on centre. outline is the
// width of the dark edge in pixels.
void DrawGoldText(QPainter& p, const QString& text, const QFont& font, QPointF centre,
                  double outline);

// Draws text in a flat colour with a soft dark shadow, centred on centre;
// for small lines where a gradient would only blur.
void DrawPlainText(QPainter& p, const QString& text, const QFont& font, QPointF centre,
                   const QColor& colour);

// The width of text's tight outline in pixels.
double TextWidth(const QString& text, const QFont& font);

// A double gold border just inside outer, with small studs at the corners.
void DrawGoldBorder(QPainter& p, const QRectF& outer);

} // namespace fifteen::pictures
