// The sound module "fifteen-sound.so": the real music player and wave cues,
// with SDL, SDL_mixer and FluidSynth behind them, built as a module of their
// own. The program loads it from its own folder on first use, so a game that
// plays nothing never maps those libraries, and one that plays music loads
// them on the music's start thread once the window has opened the music.
#pragma once

#include "music_checks.h"
#include "players.h"
#include "started_music.h"

#include <functional>
#include <string>

namespace fifteen {

inline constexpr const char* SoundModuleFile = "fifteen-sound.so";

// The module's entry points, looked up by these names. The music's starts
// the synthesizer for music the caller has checked, in place on the
// caller's thread, and returns it ready to play, or null with the cause in
// `failure` (empty when not even that could be made). The cues' returns a
// new player that opens nothing yet, whose cues never raise, or null. No
// exception crosses into the program. The caller owns what either returns.
inline constexpr const char* StartMusicEntry = "fifteen_start_music";
inline constexpr const char* NewCuesEntry = "fifteen_new_cue_player";
using StartMusicFunction = StartedMusic* (*)(CheckedMusic& music, const PlayEnded& ended,
                                             std::string& failure) noexcept;
using NewCuesFunction = CuePlayer* (*)() noexcept;

} // namespace fifteen
