// The game's state, under the names the game documents. One instance lives
// for the whole run; a test makes a fresh one.
#pragma once

#include "cue_player.h"
#include "runtime/random32.h"
#include "runtime/text_file.h"
#include "window.h"

#include <array>
#include <cstdint>
#include <string>

namespace fifteen {

// Entries 1 to 15 are used; entry 0 is never read or written.
using TileTable = std::array<std::int32_t, 16>;

struct GameState {
    GameWindow* Form1 = nullptr;
    CuePlayer* Cues = nullptr; // no cue player: cues are silent

    std::int32_t EmptySlot = 0;
    std::int32_t ClickedSlot = 0;
    std::int32_t MoveDirection = 0;
    std::int32_t TileCounter = 0;
    std::int32_t TargetLeft = 0;
    std::int32_t TargetTop = 0;
    TileTable TileSlots{};
    TileTable SlotPool{};
    std::string CodeBuffer;
    bool SoundOn = false;
    bool MusicOn = false;
    bool SettingsError = false;
    TextFile MoveTableFile;
    Random32 Random;
};

} // namespace fifteen
