#include "engine/board.h"

namespace fifteen {

namespace {

constexpr int Columns = 4;
constexpr int SlotCount = 16;

int LeftOfSlot(int slot) {
    return GridLeft + (slot - 1) % Columns * GridStep;
}
int TopOfSlot(int slot) {
    return GridTop + (slot - 1) / Columns * GridStep;
}

} // namespace

std::int32_t SlotOfPosition(std::int32_t left, std::int32_t top) {
    for (int slot = 1; slot <= SlotCount; ++slot) {
        if (LeftOfSlot(slot) == left && TopOfSlot(slot) == top) return slot;
    }
    return 0;
}

void PositionOfSlot(std::int32_t& left, std::int32_t& top, std::int32_t k, const TileTable& slots) {
    if (k < 1 || k > TileCount) return;
    const std::int32_t s = slots[static_cast<std::size_t>(k)];
    if (s < 1 || s > TileCount) return;
    if (s % 4 == 0) {
        left = 342;
        top = (s / 4 - 1) * GridStep + GridTop;
    } else {
        left = (s % 4 - 1) * GridStep + GridLeft;
        top = (s / 4) * GridStep + GridTop;
    }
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

} // namespace fifteen
