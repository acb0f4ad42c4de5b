#include "picture_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace fifteen {

TImage::TImage(QWidget* parent, const QString& resource, int left, int top)
    : QWidget(parent), pixmap_(resource) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(left, top, pixmap_.width(), pixmap_.height());
    // Shown explicitly, so that Visible() holds before the window is shown.
    setVisible(true);
}

void TImage::SetVisible(bool visible) {
    setVisible(visible);
    if (onVisibilityChange_) onVisibilityChange_();
}

void TImage::paintEvent(QPaintEvent*) {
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
    if (click && onClick_) onClick_();
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's default would treat this second press as a new press.
    pressed_ = false;
    event->accept();
}

} // namespace fifteen
