// Dealing a new game: a random arrangement of the tiles over slots 1 to 15,
// the gap in slot 16. Only solvable arrangements are dealt.
#pragma once

#include "game_state.h"

namespace fifteen {

// Re-seeds the generator from the clock and deals TileSlots, using SlotPool
// and TileCounter; moves no picture.
void DealTiles(GameState& game);

// EmptySlot = 16, a deal, and the fifteen tile pictures placed on it.
void NewGame(GameState& game);

} // namespace fifteen
