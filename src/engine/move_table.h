// The move table "Napr.ini": the rule book of which tile slot may slide into
// which gap slot, opened afresh by its name and read from its first byte on
// every lookup.
#pragma once

#include "game_state.h"

#include <cstdint>

namespace fifteen {

inline constexpr const char* MoveTableName = "Napr.ini";

// Opens "Napr.ini" into MoveTableFile; raises EInOutError on failure.
void OpenMoveTable(GameState& game);

// Scans the table for the record (GapSlot, TileSlot, direction). On a hit
// the two slot numbers are exchanged and MoveDirection holds the record's
// direction; on a miss the slots stay and MoveDirection is 0, also for an
// empty table or one that starts with Ctrl-Z. The table is rewound
// afterwards, also when the scan stopped on an invalid number. A lookup that
// raises leaves the slots as they were, and MoveDirection 0 when a record
// was missed before the fault, else as it was. A table that cannot be opened
// again by its name (deleted, say) raises what a failed open raises, and is
// then not open.
void LookUpMove(GameState& game, std::int32_t& GapSlot, std::int32_t& TileSlot);

// Closes the table. A table that is not open is left alone: Esc must always
// be able to end the game.
void CloseMoveTable(GameState& game);

} // namespace fifteen
