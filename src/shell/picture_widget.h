// TImage: one picture of the window, drawn at its natural size from a
// built-in image, with the game's click rule. The image is decoded when the
// picture is first painted: at start-up the title covers all the others.
//
// A click is a left press and release on the same picture, the release
// inside it. The second press of a double click is no click, so a quick
// double click counts once. A picture without a handler swallows the click;
// a hidden picture takes none (Qt sends it nothing).
#pragma once

#include "engine/window.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace fifteen {

class TImage final : public QWidget, public Picture {
    Q_OBJECT
  public:
    // `resource` is a Qt resource path such as ":/pictures/tile1.jpg".
    TImage(QWidget* parent, const QString& resource, int left, int top);

    // Runs on every click; none set means clicks do nothing.
    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    // Runs after the picture has been shown or hidden.
    void SetOnVisibilityChange(std::function<void()> onChange) {
        onVisibilityChange_ = std::move(onChange);
    }

    int Left() const override { return x(); }
    int Top() const override { return y(); }
    void SetLeft(int left) override { move(left, y()); }
    void SetTop(int top) override { move(x(), top); }
    // The picture's own flag, also while the window is not shown yet.
    bool Visible() const override { return !isHidden(); }
    void SetVisible(bool visible) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QString resource_;
    QPixmap pixmap_;
    std::function<void()> onClick_;
    std::function<void()> onVisibilityChange_;
    bool pressed_ = false;
};

} // namespace fifteen
