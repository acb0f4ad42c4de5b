// The sound module "fifteen-sound.so": the real music player and wave cues,
// with SDL, SDL_mixer and FluidSynth behind them, built as a module of their
// own. The program loads it from its own folder on first use, so a game that
// plays nothing never maps those libraries, and one that plays music loads
// them on a thread of its own once the window has opened the music.
#pragma once

#include "players.h"

#include <string>
#include <vector>

namespace fifteen {

inline constexpr const char* SoundModuleFile = "fifteen-sound.so";

// The module's entry points, looked up by these names. Each returns a new
// player that the caller owns; neither opens anything yet.
inline constexpr const char* NewMusicEntry = "fifteen_new_music_player";
inline constexpr const char* NewCuesEntry = "fifteen_new_cue_player";
// The music player looks for the soundfonts `soundfonts`, in that order.
using NewMusicFunction = MusicPlayer* (*)(const std::vector<std::string>& soundfonts);
using NewCuesFunction = CuePlayer* (*)();

} // namespace fifteen
