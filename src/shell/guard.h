// The one place where the game's errors are caught: around each handler the
// window calls. The error ends that handler, is shown in the standard error
// box, and the game goes on with its next event. Qt allows no exception to
// leave an event handler, so nothing may escape from here: an exception that
// carries no message of its own gets UnknownErrorMessage.
#pragma once

#include "error_boxes.h"

#include <exception>
#include <utility>

namespace fifteen {

inline constexpr const char* UnknownErrorMessage = "Unknown error";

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
