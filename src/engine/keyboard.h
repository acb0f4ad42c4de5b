// The keyboard commands: Esc quits, Enter dismisses the win picture, r deals
// a new game, m switches the sound cues, and the give-up code lays the tiles
// out solved. Written over the game state and the window interface alone, so
// the rules can be tested without a window.
#pragma once

#include "engine/game_state.h"

#include <string_view>

namespace fifteen {

inline constexpr std::string_view GiveUpCode = "gamester";
// The code up to and including its only m. An m that leaves CodeBuffer
// exactly this is part of the code and switches no sound; any other m does.
inline constexpr std::string_view GiveUpPrefix = "gam";

inline constexpr char EscKey = 27;
inline constexpr char EnterKey = 13;

// One typed character, as a single byte. Esc closes the move table and asks
// the window to close, then the character still goes on through Enter and
// ProcessCodeKey like any other.
void FormKeyPress(GameState& game, char key);

// Keeps CodeBuffer and carries out m, r and the give-up code.
void ProcessCodeKey(GameState& game, char key);

} // namespace fifteen
