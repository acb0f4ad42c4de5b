#include "engine/tile_moves.h"

#include "engine/board.h"
#include "engine/move_table.h"

namespace fifteen {

namespace {

constexpr int Up = 1;
constexpr int Right = 2;
constexpr int Down = 3;
constexpr int Left = 4;

// One grid step in the looked-up direction; any other code moves nothing.
void ShiftTile(Picture& tile, std::int32_t direction) {
    if (direction == Up) tile.SetTop(tile.Top() - GridStep);
    if (direction == Right) tile.SetLeft(tile.Left() + GridStep);
    if (direction == Down) tile.SetTop(tile.Top() + GridStep);
    if (direction == Left) tile.SetLeft(tile.Left() - GridStep);
}

void PlayCue(GameState& game, Cue cue) {
    if (game.SoundOn && game.Cues != nullptr) game.Cues->Play(cue);
}

// Only a move of tile 12 or 15 can complete the board: the winning move
// takes a tile out of slot 16 into slot 12 or 15.
bool HasWinCheck(int k) {
    return k == 12 || k == 15;
}

} // namespace

void TileClick(GameState& game, int k) {
    if (k < 1 || k > TileCount) return;
    Picture& tile = game.Form1->ImageP(k);
    game.ClickedSlot = SlotOfPosition(tile.Left(), tile.Top());
    LookUpMove(game, game.EmptySlot, game.ClickedSlot);
    if (HasWinCheck(k)) {
        ShiftTile(tile, game.MoveDirection);
        CheckWin(game);
    } else {
        PlayMoveCue(game);
        ShiftTile(tile, game.MoveDirection);
    }
}

void CheckWin(GameState& game) {
    for (int k = 1; k <= TileCount; ++k) {
        const Picture& tile = game.Form1->ImageP(k);
        if (tile.Left() != HomeLeft(k) || tile.Top() != HomeTop(k)) {
            PlayMoveCue(game);
            return;
        }
    }
    ShowWin(game);
}

void ShowWin(GameState& game) {
    game.Form1->ImageWin().SetVisible(true);
    game.Form1->RepaintNow();
    PlayWinSound(game);
}

void PlayMoveCue(GameState& game) {
    PlayCue(game, game.MoveDirection != 0 ? Cue::Move : Cue::NoMove);
}

void PlayWinSound(GameState& game) {
    PlayCue(game, Cue::Win);
}

} // namespace fifteen
