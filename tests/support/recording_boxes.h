// Message boxes that record what they would show, for window tests.
#pragma once

#include "shell/error_boxes.h"

#include <string>
#include <vector>

namespace fifteen::test {

inline constexpr const char* SettingsBoxShown = "<settings box>";

class RecordingBoxes final : public ErrorBoxes {
  public:
    void ShowError(const std::string& text) override { shown.push_back(text); }
    void ShowSettingsError() override { shown.push_back(SettingsBoxShown); }

    std::vector<std::string> shown;
};

} // namespace fifteen::test
