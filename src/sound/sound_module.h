// The sound module "fifteen-sound.so": the real music player and wave cues,
// with SDL, SDL_mixer and FluidSynth behind them, built as a module of their
// own. The program loads it from its own folder on first use, so a game that
// plays nothing never maps those libraries, and one that plays music loads
// them while the window is still being built.
#pragma once

#include "players.h"

namespace fifteen {

inline constexpr const char* SoundModuleFile = "fifteen-sound.so";

// The module's entry points, looked up by these names. Each returns a new
// player that the caller owns; neither opens anything yet.
inline constexpr const char* NewMusicEntry = "fifteen_new_music_player";
inline constexpr const char* NewCuesEntry = "fifteen_new_cue_player";
inline constexpr const char* PrepareMusicEntry = "fifteen_prepare_music";
using NewMusicFunction = MusicPlayer* (*)();
using NewCuesFunction = CuePlayer* (*)();
// Does ahead of time, on any thread, the slow part of opening the music that
// does not depend on the music file: starting a synthesizer and loading the
// soundfont. The next music player to open adopts what it made.
using PrepareMusicFunction = void (*)();

} // namespace fifteen
