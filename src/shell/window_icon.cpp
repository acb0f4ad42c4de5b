#include "window_icon.h"

#include "first_exposure.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace fifteen {

namespace {

constexpr int SmallSize = 32;
constexpr std::array<int, 6> IconSizes{SmallSize, 48, 64, 128, 256, 512};

QString IconResource(int size) {
    return QString(":/pictures/icon%1.png").arg(size);
}

// The size to decode for `wanted`: the smallest that is at least as large,
// or else the largest, as Qt's own icons choose.
int SizeFor(const QSize& wanted) {
    for (const int size : IconSizes)
        if (size >= wanted.width() && size >= wanted.height()) return size;
    return IconSizes.back();
}

// The icon's files, decoded on every request and kept by nobody. The icon is
// only ever the window's, so it has no disabled or selected look of its own.
class IconFiles final : public QIconEngine {
  public:
    QIconEngine* clone() const override { return new IconFiles; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : IconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QSize actualSize(const QSize& wanted, QIcon::Mode, QIcon::State) override {
        const int size = SizeFor(wanted);
        return QSize(size, size).scaled(wanted.boundedTo(QSize(size, size)), Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& wanted, QIcon::Mode mode, QIcon::State state) override {
        QImage image(IconResource(SizeFor(wanted)));
        const QSize size = actualSize(wanted, mode, state);
        if (!image.isNull() && image.size() != size)
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(std::move(image));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
};

} // namespace

QIcon FullWindowIcon() {
    return QIcon(new IconFiles);
}

void SetWindowIcon(QWidget& window) {
    window.setWindowIcon(QIcon(IconResource(SmallSize)));
    AfterFirstExposure(window, [&window] { window.setWindowIcon(FullWindowIcon()); });
}

} // namespace fifteen
