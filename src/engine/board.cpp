/*
 * Converts slot numbers to window pixels by arithmetic on a four-column grid, and back by trying
 * all sixteen slots. In a new game PositionOfSlot fills TargetLeft and TargetTop, then PlaceTile
 * moves the picture there, so the two run in that order. The design positions use the same
 * arithmetic with their own origin and pitch.
 */
#include "engine/board.h"

namespace fifteen {

namespace {

constexpr int Columns = 4;
constexpr int SlotCount = 16;

constexpr int DesignPitch = 87;
constexpr int DesignLeftOfTile1 = 17;
constexpr int DesignTopOfTile1 = 15;

} // namespace

// Slot 7: (7 - 1) % 4 = 2, so 21 + 2 * 107 = 235.
int LeftOfSlot(int slot) {
    return GridLeft + (slot - 1) % Columns * GridStep;
}
int TopOfSlot(int slot) {
    return GridTop + (slot - 1) / Columns * GridStep;
}

std::int32_t SlotOfPosition(std::int32_t left, std::int32_t top) {
    for (int slot = 1; slot <= SlotCount; ++slot) {
        if (LeftOfSlot(slot) == left && TopOfSlot(slot) == top) return slot;
    }
    return 0;
}

void PositionOfSlot(std::int32_t& left, std::int32_t& top, std::int32_t k, const TileTable& slots) {
    if (k < 1 || k > TileCount) return;
    const std::int32_t s = slots[static_cast<std::size_t>(k)];
    // Refuses slot 16 too; left and top then keep the caller's values.
    if (s < 1 || s > TileCount) return;
    left = LeftOfSlot(s);
    top = TopOfSlot(s);
}

void PlaceTile(GameState& game) {
    const std::int32_t k = game.TileCounter;
    if (k < 1 || k > TileCount || game.Form1 == nullptr) return;
    Picture& tile = game.Form1->ImageP(k);
    tile.SetLeft(game.TargetLeft);
    tile.SetTop(game.TargetTop);
}

int HomeLeft(int k) {
    return LeftOfSlot(k);
}
int HomeTop(int k) {
    return TopOfSlot(k);
}

int DesignLeft(int k) {
    return DesignLeftOfTile1 + (k - 1) % Columns * DesignPitch;
}
int DesignTop(int k) {
    return DesignTopOfTile1 + (k - 1) / Columns * DesignPitch;
}

} // namespace fifteen
