#include "picture_widget.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace fifteen {

namespace {

QString DoubleDensityName(const QString& resource) {
    const qsizetype dot = resource.lastIndexOf('.');
    return resource.left(dot) + "@2x" + resource.mid(dot);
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

QPixmap TImage::Decode(qreal ratio) const {
    QImage image;
    if (ratio > 1) image.load(DoubleDensityName(resource_));
    if (image.isNull()) image.load(resource_);
    const QSize device(qRound(width() * ratio), qRound(height() * ratio));
    if (image.size() != device) {
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(std::move(image));
}

void TImage::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (pixmap_.isNull() || pixmapRatio_ != ratio) {
        pixmap_ = Decode(ratio);
        pixmapRatio_ = ratio;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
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
    if (click) Click();
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's default would treat this second press as a new press.
    pressed_ = false;
    event->accept();
}

} // namespace fifteen
