// The game's two message boxes: the standard error box that reports an
// error raised inside a handler, and the settings box for a malformed
// "User.ini". Both are modal and return when the player has pressed OK.
// The window takes them through this interface so that tests can record
// them instead of blocking on a box.
#pragma once

#include "game_screen.h"

#include <QWidget>
#include <exception>
#include <string>
#include <utility>

namespace fifteen {

class ErrorBoxes {
  public:
    virtual ~ErrorBoxes() = default;
    // Shows `text` with the stop icon: ErrorBoxText of the error's message.
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowSettingsError() = 0;
};

// The text of the standard error box: the message with "." appended when
// its last byte is above "." ("File not found" -> "File not found.").
std::string ErrorBoxText(std::string message);

// The real boxes, as QMessageBox: a stop icon for errors, none for the
// settings message; the application title as caption, one OK button, which
// a screen reader finds described by the box's text (it may come to the
// button before it reads the box). Each comes up centred on the game's
// monitor. A box raised while the game's window is up belongs to it (Qt
// makes it transient for the window), so that a compositor that places
// windows itself puts the box over the game's; under weston's X window
// manager, which places such a box anywhere, it belongs to nothing
// (x_window_manager.h).
class MessageBoxes final : public ErrorBoxes {
  public:
    explicit MessageBoxes(GameScreen screen = GameScreen()) : screen_(std::move(screen)) {}
    void ShowError(const std::string& text) override;
    void ShowSettingsError() override;
    // The game's window; it must stay alive for as long as boxes are shown.
    void SetOwner(QWidget* owner) { owner_ = owner; }

  private:
    QWidget* Owner() const;

    GameScreen screen_;
    QWidget* owner_ = nullptr;
};

inline constexpr const char* UnknownErrorMessage = "Unknown error";

// The one place where the game's errors are caught: around each handler the
// window calls. The error ends that handler, is shown in the standard error
// box, and the game goes on with its next event. Qt allows no exception to
// leave an event handler, so nothing may escape from here: an exception that
// carries no message of its own gets UnknownErrorMessage.
template <class Handler> void RunGuarded(ErrorBoxes& boxes, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorBoxText(error.what()));
    } catch (...) {
        boxes.ShowError(ErrorBoxText(UnknownErrorMessage));
    }
}

} // namespace fifteen
