/*
 * Composes the picture shown for a solved game, from the congratulation down to the prompt to play
 * on. As in the title picture, positions are natural-size pixels and the fonts must already be
 * loaded.
 */
#include "decor.h"
#include "fonts.h"
#include "gold.h"
#include "pictures.h"

#include <QPainter>

namespace fifteen::pictures {

QImage DrawWin(double scale) {
    QImage win = WoodPanel(QSize(WinSize, WinSize), 5, scale);
    QPainter p(&win);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = WinSize / 2.0;
    const QColor cream(240, 214, 152);
    DrawGoldText(p, "Congratulations!", Font(Face::SerifBold, 36), QPointF(cx, 62), 1.3);
    DrawPlainText(p, "You solved it!", Font(Face::SerifBoldItalic, 24), QPointF(cx, 104), cream);
    DrawLaurel(p, QPointF(cx, 172), 74);
    // Shares its centre with the wreath, since 124 + 48 = 172. Its corners lie about 68 from
    // there, inside the wreath's circle of 74.
    DrawEmblem(p, QRectF(cx - 48, 124, 96, 96));
    DrawGoldText(p, "Fifteen", Font(Face::SerifBold, 64), QPointF(cx, 286), 1.5);
    DrawPlainText(p, "A game by the Fifteen team", Font(Face::SansBold, 14), QPointF(cx, 336),
                  cream);
    DrawPlainText(p, "Made with Qt, SDL and FluidSynth", Font(Face::SansBold, 14), QPointF(cx, 358),
                  cream);
    DrawGoldRule(p, cx, 388, 150);
    DrawPlainText(p, "Press Enter to play on", Font(Face::SansBold, 15), QPointF(cx, 415),
                  QColor(250, 230, 170));
    return win;
}

} // namespace fifteen::pictures
