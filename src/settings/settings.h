// The settings file "User.ini": four lines, "[sound]", a value, "[music]",
// a value; "true" switches on, any other text off. Read once, never written.
#pragma once

#include "engine/game_state.h"

namespace fifteen {

inline constexpr const char* SettingsFileName = "User.ini";
// The game's own message for a malformed file, in UTF-8.
inline constexpr const char* SettingsErrorText = "Ошибка в файле User.ini!";

// Shows the settings message box and returns when the player has closed it.
class SettingsErrorBox {
  public:
    virtual void Show() = 0;

  protected:
    ~SettingsErrorBox() = default;
};

// Sets SoundOn, MusicOn and SettingsError from "User.ini"; shows the box
// when a header did not match. Raises EInOutError when the file cannot be
// opened or read, leaving all three as they were.
void ReadSettings(GameState& game, SettingsErrorBox& box);

} // namespace fifteen
