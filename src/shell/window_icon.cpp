#include "window_icon.h"

#include "first_exposure.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace fifteen {

namespace {

constexpr int SmallSize = 32;

QString IconResource(int size) {
    return QString(":/pictures/icon%1.png").arg(size);
}

// The icon's files, decoded on every request and kept by nobody. The icon is
// only ever the window's, so it has no disabled or selected look of its own.
class IconFiles final : public QIconEngine {
  public:
    explicit IconFiles(QList<int> sizes) : sizes_(std::move(sizes)) {}

    QIconEngine* clone() const override { return new IconFiles(sizes_); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : sizes_)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QSize actualSize(const QSize& wanted, QIcon::Mode, QIcon::State) override {
        const int size = SizeFor(wanted);
        return QSize(size, size).scaled(wanted.boundedTo(QSize(size, size)), Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& wanted, QIcon::Mode mode, QIcon::State state) override {
        // Named as PNG outright: left to guess, Qt would load every image
        // format plugin to ask it first.
        QImageReader reader(IconResource(SizeFor(wanted)), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        const QSize size = actualSize(wanted, mode, state);
        if (!image.isNull() && image.size() != size)
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(std::move(image));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

  private:
    // The size to decode for `wanted`: the smallest that is at least as
    // large, or else the largest, as Qt's own icons choose.
    int SizeFor(const QSize& wanted) const {
        for (const int size : sizes_)
            if (size >= wanted.width() && size >= wanted.height()) return size;
        return sizes_.back();
    }

    QList<int> sizes_;
};

} // namespace

QIcon FullWindowIcon() {
    return QIcon(new IconFiles({SmallSize, 48, 64, 128, 256, 512}));
}

void SetWindowIcon(QWidget& window) {
    window.setWindowIcon(QIcon(new IconFiles({SmallSize})));
    AfterFirstExposure(window, [&window] { window.setWindowIcon(FullWindowIcon()); });
}

} // namespace fifteen
