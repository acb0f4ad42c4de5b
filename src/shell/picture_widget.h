// TImage: one picture of the window, drawn at its natural size from a
// built-in image, with the game's click rule. The image is decoded when the
// picture is first painted, and the picture keeps only the part of it that
// has been on the screen: at start-up the title covers all the others but
// the board's last column (the board is a pixel wider), and the whole board
// kept for that column would hold 0.8 MB, 3.3 MB at double density. The
// first paint beyond the kept part decodes the image again.
//
// Every picture also comes drawn at double density ("tile1@2x.jpg" beside
// "tile1.jpg"). A screen of device pixel ratio 1 shows the picture itself,
// pixel for pixel; ratio 2 shows the double-density one, pixel for pixel;
// any other ratio above 1 shows the double-density one smoothly scaled to
// the screen's pixels, as at 1.5, where doubling single pixels would leave
// uneven rows. Only the one that the screen needs is decoded, afresh when
// the ratio changes (the window went to another screen).
//
// A click is a left press and release on the same picture, the release
// inside it. The second press of a double click is no click, so a quick
// double click counts once. A picture without a handler swallows the click;
// a hidden picture takes none (Qt sends it nothing).
//
// A picture that marks its focus (a tile) is drawn, while it holds the
// keyboard focus (only while a screen reader runs), with a focus mark: a
// thick yellow band between two black ones, seen on light and dark wood
// alike. The title and win pictures fill the window and go unmarked.
#pragma once

#include "engine/window.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <functional>

namespace fifteen {

class TImage final : public QWidget, public Picture {
    // No signals or slots: the meta-object is there for the window's
    // findChildren<TImage*>, which Qt 6.8 refuses for a class without one.
    Q_OBJECT
  public:
    // `resource` is a Qt resource path such as ":/pictures/tile1.jpg"; its
    // double-density twin, where there is one, is ":/pictures/tile1@2x.jpg".
    TImage(QWidget* parent, const QString& resource, int left, int top);

    // Runs on every click; none set means clicks do nothing.
    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    bool Clickable() const { return static_cast<bool>(onClick_); }
    // What a click does, for a click that comes without a mouse (a screen
    // reader's press).
    void Click() const {
        if (onClick_) onClick_();
    }
    void SetMarksFocus(bool marks) { marksFocus_ = marks; }
    // Whether a mouse click reached the picture less than `ms` ago.
    bool ClickedWithin(std::chrono::milliseconds ms) const;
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
    // The picture as the screen's pixels show it at `ratio`.
    QImage Decode(qreal ratio) const;
    // Decodes the image and keeps the part that `shown` (in the picture's
    // own coordinates) covers on the screen's pixels.
    void Keep(const QRect& shown, qreal ratio);

    QString resource_;
    // The kept part: where it lies in the picture and on the screen's pixels.
    QPixmap pixmap_;
    QRect kept_;
    QRect keptPixels_;
    qreal pixmapRatio_ = 0;
    std::function<void()> onClick_;
    std::function<void()> onVisibilityChange_;
    bool pressed_ = false;
    bool marksFocus_ = false;
    std::chrono::steady_clock::time_point lastClick_;
};

} // namespace fifteen
