// Board geometry: slots 1 to 16 row by row from the top left, their grid
// points in window pixels, and placing one tile.
#pragma once

#include "game_state.h"

#include <cstdint>

namespace fifteen {

inline constexpr int GridStep = 107;
inline constexpr int GridLeft = 21; // left of slot 1
inline constexpr int GridTop = 19;  // top of slot 1
inline constexpr int TileSize = 95; // a tile picture is a square of this side
inline constexpr int TileCount = 15;

// The grid point of a slot (1 to 16).
int LeftOfSlot(int slot);
int TopOfSlot(int slot);

// The slot whose grid point is exactly (left, top); 0 for any other position.
std::int32_t SlotOfPosition(std::int32_t left, std::int32_t top);

// Writes the grid point of tile k's slot in `slots` into left and top.
// A slot outside 1 to 15 writes nothing.
void PositionOfSlot(std::int32_t& left, std::int32_t& top, std::int32_t k, const TileTable& slots);

// Moves ImageP<TileCounter> to (TargetLeft, TargetTop), Left first; any
// TileCounter outside 1 to 15 moves nothing.
void PlaceTile(GameState& game);

// The home position of tile k (1 to 15): the grid point of slot k.
int HomeLeft(int k);
int HomeTop(int k);

// Where tile k (1 to 15) stands before the first deal: home order on an
// 87-pixel pitch from (17, 15), so that neighbours overlap by 8 pixels and
// no tile stands on a grid point.
int DesignLeft(int k);
int DesignTop(int k);

} // namespace fifteen
