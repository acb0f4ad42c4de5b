#include "error_boxes.h"

#include "app_title.h"
#include "settings/settings.h"

#include <QMessageBox>

namespace fifteen {

std::string ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

namespace {

// Without a parent the box is centred on the screen and blocks every window.
void ShowBox(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, ApplicationTitle(), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

} // namespace

void MessageBoxes::ShowError(const std::string& text) {
    ShowBox(QMessageBox::Critical, text);
}

void MessageBoxes::ShowSettingsError() {
    ShowBox(QMessageBox::NoIcon, SettingsErrorText);
}

} // namespace fifteen
