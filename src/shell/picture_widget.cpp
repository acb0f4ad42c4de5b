#include "picture_widget.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace fifteen {

namespace {

QString DoubleDensityName(const QString& resource) {
    const qsizetype dot = resource.lastIndexOf('.');
    return resource.left(dot) + "@2x" + resource.mid(dot);
}

// The border strips of `area`, `width` pixels wide.
void FillFrame(QPainter& painter, const QRect& area, int width, const QColor& colour) {
    painter.fillRect(QRect(area.left(), area.top(), area.width(), width), colour);
    painter.fillRect(QRect(area.left(), area.bottom() - width + 1, area.width(), width), colour);
    painter.fillRect(QRect(area.left(), area.top(), width, area.height()), colour);
    painter.fillRect(QRect(area.right() - width + 1, area.top(), width, area.height()), colour);
}

// Black, yellow, black from the edge in: a frame that stands out on light
// wood and dark wood alike.
void DrawFocusMark(QPainter& painter, const QRect& area) {
    constexpr int Black = 2;
    constexpr int Yellow = 5;
    FillFrame(painter, area, 2 * Black + Yellow, Qt::black);
    FillFrame(painter, area.adjusted(Black, Black, -Black, -Black), Yellow, QColor(255, 221, 0));
}

} // namespace

TImage::TImage(QWidget* parent, const QString& resource, int left, int top)
    : QWidget(parent), resource_(resource) {
    // Opaque, so that Qt paints nothing that lies under a picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // The size is in the file's header; reading it decodes nothing.
    const QSize size = QImageReader(resource_).size();
    setGeometry(left, top, std::max(0, size.width()), std::max(0, size.height()));
    // Shown explicitly, so that Visible() holds before the window is shown.
    setVisible(true);
}

void TImage::SetVisible(bool visible) {
    setVisible(visible);
    if (onVisibilityChange_) onVisibilityChange_();
}

QImage TImage::Decode(qreal ratio) const {
    QImage image;
    if (ratio > 1) image.load(DoubleDensityName(resource_));
    if (image.isNull()) image.load(resource_);
    const QSize device(qRound(width() * ratio), qRound(height() * ratio));
    if (image.size() != device) {
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

void TImage::Keep(const QRect& shown, qreal ratio) {
    QImage image = Decode(ratio);
    kept_ = shown;
    pixmapRatio_ = ratio;
    if (shown == rect()) {
        keptPixels_ = image.rect();
        pixmap_ = QPixmap::fromImage(std::move(image));
        return;
    }
    const QRectF pixels(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio);
    keptPixels_ = pixels.toAlignedRect() & image.rect();
    pixmap_ = QPixmap::fromImage(image.copy(keptPixels_));
}

void TImage::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    const QRect shown = event->rect() & rect();
    if (shown.isEmpty()) return;
    if (pixmapRatio_ != ratio) {
        Keep(shown, ratio);
    } else if (!kept_.contains(shown)) {
        Keep(kept_ | shown, ratio);
    }
    QPainter painter(this);
    if (kept_ == rect()) {
        painter.drawPixmap(0, 0, pixmap_);
    } else {
        // Pixel for pixel onto the same screen pixels the whole would cover.
        const QRectF target(QPointF(keptPixels_.topLeft()) / ratio,
                            QSizeF(keptPixels_.size()) / ratio);
        painter.drawPixmap(target, pixmap_, QRectF(pixmap_.rect()));
    }
    if (marksFocus_ && hasFocus()) DrawFocusMark(painter, rect());
}

bool TImage::ClickedWithin(std::chrono::milliseconds ms) const {
    return lastClick_ != std::chrono::steady_clock::time_point() &&
           std::chrono::steady_clock::now() - lastClick_ < ms;
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    // The press grabbed the mouse, so the release arrives here wherever it is.
    const bool click = event->button() == Qt::LeftButton && pressed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) pressed_ = false;
    event->accept();
    if (!click) return;
    lastClick_ = std::chrono::steady_clock::now();
    Click();
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's default would treat this second press as a new press.
    pressed_ = false;
    event->accept();
}

} // namespace fifteen
