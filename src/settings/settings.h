// The settings file "User.ini": four lines, "[sound]", a value, "[music]",
// a value; "true" switches on, any other text off. Read once, never written.
#pragma once

#include "engine/game_state.h"

namespace fifteen {

inline constexpr const char* SettingsFileName = "User.ini";
// The game's own message for a malformed file, in UTF-8.
inline constexpr const char* SettingsErrorText = "Ошибка в файле User.ini!";

// Sets SoundOn, MusicOn and SettingsError from "User.ini" and closes the
// file again. SettingsError set means a header did not match: the caller
// then shows the settings message box, the file being closed by then.
// Raises EInOutError when the file cannot be opened or read; a failed open
// leaves all three as they were.
void ReadSettings(GameState& game);

} // namespace fifteen
