#include "first_exposure.h"

#include <QEvent>
#include <QWindow>

namespace fifteen {

namespace {

// The widget's window system side exists only once the widget is shown, so
// the watch starts on the widget and moves to its window on the show.
class FirstExposure final : public QObject {
  public:
    FirstExposure(QWidget& window, std::function<void()> then)
        : QObject(&window), window_(window), then_(std::move(then)) {
        window_.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* handle = window_.windowHandle();
        if (watched == &window_ && event->type() == QEvent::Show && handle) {
            window_.removeEventFilter(this);
            handle->installEventFilter(this);
        } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            handle->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    then_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget& window_;
    std::function<void()> then_;
};

} // namespace

void AfterFirstExposure(QWidget& window, std::function<void()> then) {
    new FirstExposure(window, std::move(then));
}

} // namespace fifteen
