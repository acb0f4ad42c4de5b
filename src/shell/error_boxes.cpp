#include "error_boxes.h"

#include "app_title.h"
#include "settings/settings.h"
#include "x_window_manager.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QShowEvent>

namespace fifteen {

std::string ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

namespace {

// Modal, the box blocks every window. Qt would centre it on the
// monitor under the pointer as it shows, wherever the pointer has gone
// meanwhile; it belongs on the game's monitor. Qt sizes it only as it shows.
class GameBox final : public QMessageBox {
  public:
    GameBox(const GameScreen& screen, Icon icon, const std::string& text, QWidget* owner)
        : QMessageBox(icon, ApplicationTitle(), QString::fromStdString(text), QMessageBox::Ok,
                      owner),
          screen_(screen) {
        button(QMessageBox::Ok)->setAccessibleDescription(this->text());
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) move(screen_.FreeCentreOf(frameSize()));
    }

  private:
    const GameScreen& screen_;
};

// The size a box takes as it shows, which QMessageBox works out only then:
// that of a twin told not to show on screen. Qt 6.8 maps it all the same,
// for the moment it lives; a twin inside a window that is never mapped comes
// out a few pixels off under load, and the box then moves as it shows.
QSize ShownSize(const GameScreen& screen, QMessageBox::Icon icon, const std::string& text) {
    GameBox twin(screen, icon, text, nullptr);
    twin.setAttribute(Qt::WA_DontShowOnScreen);
    twin.show();
    return twin.size();
}

void ShowBox(const GameScreen& screen, QMessageBox::Icon icon, const std::string& text,
             QWidget* owner) {
    // weston's window manager would put a box that belongs to the game's
    // window anywhere on the screen. One that belongs to no window it puts
    // where the box was created, unless the box asked to be moved or resized
    // before it showed: then, as often as not, at the top left. So there a
    // box belongs to nothing and is created centred, at the size it shows
    // at. The price: weston keeps above a window only what belongs to it,
    // and a click on the game's window raises that over the box.
    if (UnderWestonsWindowManager()) {
        GameBox box(screen, icon, text, nullptr);
        const QSize size = ShownSize(screen, icon, text);
        box.setGeometry(QRect(screen.FreeCentreOf(size), size));
        box.exec();
        return;
    }
    GameBox box(screen, icon, text, owner);
    // A box placed before it shows is one Qt leaves where it is (Qt 6.8
    // centres an unplaced one after its show event); the show event then
    // centres it again at its final size.
    box.move(screen.FreeCentreOf(box.sizeHint()));
    box.exec();
}

} // namespace

QWidget* MessageBoxes::Owner() const {
    return owner_ != nullptr && owner_->isVisible() ? owner_ : nullptr;
}

void MessageBoxes::ShowError(const std::string& text) {
    ShowBox(screen_, QMessageBox::Critical, text, Owner());
}

void MessageBoxes::ShowSettingsError() {
    ShowBox(screen_, QMessageBox::NoIcon, SettingsErrorText, Owner());
}

} // namespace fifteen
