// Tile clicks, the cues, and the win check.
#pragma once

#include "game_state.h"

namespace fifteen {

// The click handler of tile k (1 to 15). Tiles 12 and 15 shift first and
// then run CheckWin; the others play the cue first and then shift.
void TileClick(GameState& game, int k);

// Compares every tile with its home position; ShowWin when solved, else
// plays the move cue.
void CheckWin(GameState& game);

// Shows the win picture and paints it on screen before the win sound. The
// winning move and the give-up code both end here.
void ShowWin(GameState& game);

// The move sound when MoveDirection is not 0, else the no-move sound;
// nothing while SoundOn is false.
void PlayMoveCue(GameState& game);
// The win sound; nothing while SoundOn is false.
void PlayWinSound(GameState& game);

} // namespace fifteen
