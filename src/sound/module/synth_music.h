// The music on FluidSynth: MediaPlayer1's synthesizer, started in place by
// the sound module's entry point on the program's start thread.
#pragma once

#include "sound/program/music_checks.h"
#include "sound/program/players.h"
#include "sound/program/started_music.h"

#include <memory>

namespace fifteen {

// Starts the synthesizer for the checked music on the calling thread,
// opens the output and hooks the music in; raises EMCIDeviceError with the
// cause (a soundfont that does not load, a synthesizer that cannot start,
// no output at all). `ended` runs once whenever a play ends, on the audio
// thread, with the cause when the synthesizer cannot play the piece.
//
// The synthesizer renders into the shared audio output, mixed under the
// cues, so the music goes on while a cue holds the game. A play whose start
// lies at or past the end of the piece plays the whole piece from its start
// instead, and every play lasts at least one second of audio, padded with
// silence, before its end is reported: even an empty or a very short piece
// restarts at most once a second. A play started while another runs
// replaces it; the replaced play reports no end of its own.
//
// The first pass that plays to its end (of a piece of up to ten minutes) is
// kept, and the synthesizer with its soundfont is released: every later
// play replays those samples, from where its start position lies in them,
// or from their start for a position before them.
std::unique_ptr<StartedMusic> StartMusicInPlace(CheckedMusic music, PlayEnded ended);

} // namespace fifteen
