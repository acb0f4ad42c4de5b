// Sound: the wave cues and the background music, both mixed into one SDL
// audio output that is opened only when something is to be played. This is
// the sound module's inside; the rest of the game sees the players only
// through players.h.
#pragma once

#include "sound/program/deferred_start_music.h"
#include "sound/program/music_checks.h"
#include "sound/program/players.h"
#include "sound/program/sound_files.h"
#include "sound/program/started_music.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fifteen {

// The one audio output of the game. Opened on first use: a real device when
// one opens, else SDL's dummy driver, so that a machine without sound still
// runs the game silently. A device that is lost, as when its sound server
// restarts, is opened again by the next cue or the next pass of the music;
// one whose server hangs is given up on once and tried again in the
// background.
class AudioOutput;

// Plays the cue files from the working directory, synchronously: Play
// returns when the sound has been heard to its end. A file that is missing
// or cannot be played gives the game's own default sound instead. With no
// sound output, or one given up on, cues are silent and return at once.
class WaveCues final : public CuePlayer {
  public:
    WaveCues();
    ~WaveCues() override;
    void Play(Cue cue) override;

  private:
    std::shared_ptr<AudioOutput> output_;
};

// Starts the synthesizer for the checked music on the calling thread,
// opens the output and hooks the music in; raises EMCIDeviceError with the
// cause (a soundfont that does not load, a synthesizer that cannot start,
// no output at all). `ended` runs once whenever a play ends, on the audio
// thread, with the cause when the synthesizer cannot play the piece. The
// program's stand-in calls this through the module on its own thread;
// MediaPlayer on the thread it starts itself.
std::unique_ptr<StartedMusic> StartMusicInPlace(CheckedMusic music, PlayEnded ended);

// How many synthesizers are alive in this process: one while a pass is
// rendered, none once the first pass is kept.
int RunningSynthesizers();

// MediaPlayer1: plays a MIDI file from a start position in milliseconds to
// its end, and reports the end of every play once. The synthesizer renders
// into the shared audio output, mixed under the cues, so the music goes on
// while a cue holds the game.
//
// The open checks at once what it can: the file, its tempo map, that a
// soundfont is there. The synthesizer starts after it returns, on a thread
// of the player's own, which then opens the output; a play asked for
// meanwhile begins when both are ready. Should either fail, the play waiting
// for them ends at once and the next Play raises EMCIDeviceError with the
// cause (see DeferredStartMusic).
//
// Positions are always milliseconds, measured along the file's tempo map.
// A play whose start lies at or past the end of the piece plays the whole
// piece from its start instead, and every play lasts at least one second of
// audio, padded with silence, before its end is reported: even an empty or a
// very short piece restarts at most once a second. A play started while
// another runs replaces it; the replaced play reports no end of its own.
//
// The first pass that plays to its end (when it lasts at most two minutes)
// is kept, and the synthesizer with its soundfont is released: every later
// play replays those samples, from where its start position lies in them,
// or from their start for a position before them.
class MediaPlayer final : public DeferredStartMusic {
  public:
    explicit MediaPlayer(std::vector<std::string> soundfonts = DefaultSoundfonts());
};

} // namespace fifteen
