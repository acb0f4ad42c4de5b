// The program's side of the sound: one stand-in for each player that loads
// the sound module on first use and hands every call on to the module's own
// player. Needs neither SDL nor the module to build.
#pragma once

#include "players.h"

namespace fifteen {

// The real music player and wave cues, from the sound module. When
// `musicExpected`, the module is loaded and the music's synthesizer started
// at once on a thread of their own, while the window is built; the music
// still starts only when the game opens it.
SoundPlayers ModulePlayers(bool musicExpected);

} // namespace fifteen
