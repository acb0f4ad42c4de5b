#include "engine/deal.h"

#include "engine/board.h"

namespace fifteen {

namespace {

// Parity of the deal as a permutation of the slots 1 to 15, from its cycles:
// a cycle of length L is L - 1 exchanges.
bool IsOddPermutation(const TileTable& slots) {
    std::array<bool, 16> seen{};
    int exchanges = 0;
    for (std::size_t start = 1; start <= TileCount; ++start) {
        for (std::size_t k = start; !seen[k]; k = static_cast<std::size_t>(slots[k])) {
            seen[k] = true;
            if (k != start) ++exchanges;
        }
    }
    return exchanges % 2 != 0;
}

} // namespace

void DealTiles(GameState& game) {
    for (game.TileCounter = 1; game.TileCounter <= TileCount; ++game.TileCounter) {
        game.SlotPool[static_cast<std::size_t>(game.TileCounter)] = game.TileCounter;
    }
    game.Random.Randomize();
    for (game.TileCounter = 1; game.TileCounter <= TileCount; ++game.TileCounter) {
        const auto i = static_cast<std::uint32_t>(game.TileCounter);
        const std::size_t r = game.Random.Draw(16 - i) + 1;
        const std::size_t last = 16 - i;
        game.TileSlots[i] = game.SlotPool[r];
        game.SlotPool[r] = game.SlotPool[last];
    }
    // With the gap fixed in slot 16 only an even arrangement can be slid
    // home; exchanging two tiles turns an odd one even.
    if (IsOddPermutation(game.TileSlots)) std::swap(game.TileSlots[14], game.TileSlots[15]);
}

void NewGame(GameState& game) {
    game.EmptySlot = 16;
    DealTiles(game);
    for (game.TileCounter = 1; game.TileCounter <= TileCount; ++game.TileCounter) {
        PositionOfSlot(game.TargetLeft, game.TargetTop, game.TileCounter, game.TileSlots);
        PlaceTile(game);
    }
}

} // namespace fifteen
