#include "keyboard.h"

#include "engine/board.h"
#include "engine/deal.h"
#include "engine/move_table.h"
#include "engine/tile_moves.h"

namespace fifteen {

namespace {

bool IsCodeLetter(char key) {
    return GiveUpCode.find(key) != std::string_view::npos;
}

// Every tile on its home position, then the win as after a winning move.
void LayOutSolved(GameState& game) {
    GameWindow& window = *game.Form1;
    for (int k = 1; k <= TileCount; ++k) {
        window.ImageP(k).SetLeft(HomeLeft(k));
        window.ImageP(k).SetTop(HomeTop(k));
    }
    game.EmptySlot = 16;
    ShowWin(game);
}

} // namespace

void FormKeyPress(GameState& game, char key) {
    if (key == EscKey) {
        CloseMoveTable(game);
        game.Form1->CloseWindow();
    }
    if (key == EnterKey && game.Form1->ImageWin().Visible())
        game.Form1->ImageWin().SetVisible(false);
    ProcessCodeKey(game, key);
}

void ProcessCodeKey(GameState& game, char key) {
    GameWindow& window = *game.Form1;
    std::string& buffer = game.CodeBuffer;

    if (IsCodeLetter(key)) {
        buffer += key;
    } else {
        buffer.clear();
    }
    if (key == 'm' && buffer != GiveUpPrefix) {
        game.SoundOn = !game.SoundOn;
        buffer.clear();
    }
    // While the title or the win picture is up, the r stays in the buffer.
    if (key == 'r' && buffer != GiveUpCode && !window.ImageFon2().Visible() &&
        !window.ImageWin().Visible()) {
        buffer.clear();
        NewGame(game);
    }
    if (buffer == GiveUpCode && !window.ImageWin().Visible()) {
        LayOutSolved(game);
        buffer.clear();
    }
    if (buffer.size() > GiveUpCode.size()) buffer.clear();
}

} // namespace fifteen
