#include "window_icon.h"

#include <QEvent>
#include <QWindow>

namespace fifteen {

namespace {

constexpr int SmallSize = 32;

QString IconResource(int size) {
    return QString(":/pictures/icon%1.png").arg(size);
}

// Waits for the window's first exposure. Qt paints the window while it
// handles that event, so a call queued from here runs after the picture
// has gone to the screen.
class FullIconWhenDrawn final : public QObject {
  public:
    explicit FullIconWhenDrawn(QWidget& window) : QObject(&window), window_(window) {
        window_.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && window_.windowHandle()) {
            window_.removeEventFilter(this);
            window_.windowHandle()->installEventFilter(this);
        } else if (watched == window_.windowHandle() && event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    window_.setWindowIcon(FullWindowIcon());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget& window_;
};

} // namespace

QIcon FullWindowIcon() {
    QIcon icon;
    for (const int size : {SmallSize, 48, 64, 128, 256, 512})
        icon.addFile(IconResource(size), QSize(size, size));
    return icon;
}

void SetWindowIcon(QWidget& window) {
    window.setWindowIcon(QIcon(IconResource(SmallSize)));
    new FullIconWhenDrawn(window);
}

} // namespace fifteen
