// The wave cues, mixed into the one SDL audio output with the music, which
// is opened only when something is to be played. The rest of the game sees
// them only through players.h.
#pragma once

#include "sound/program/players.h"
#include "sound/program/sound_files.h"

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

} // namespace fifteen
