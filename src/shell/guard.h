// The one place where the game's errors are caught: around each handler the
// window calls. The error ends that handler, is shown in the standard error
// box, and the game goes on with its next event. Qt allows no exception to
// leave an event handler, so nothing may escape from here.
#pragma once

#include "error_boxes.h"

#include <exception>
#include <utility>

namespace fifteen {

template <class Handler> void RunGuarded(ErrorBoxes& boxes, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        boxes.ShowError(ErrorBoxText(error.what()));
    }
}

} // namespace fifteen
