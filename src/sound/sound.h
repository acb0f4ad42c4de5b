// Sound: the wave cues and the background music, both mixed into one SDL
// audio output that is opened only when something is to be played.
#pragma once

#include "engine/window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fifteen {

// The media player's device error: the music could not be opened.
class EMCIDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* MoveCueFile = "launch_deny2.wav";
inline constexpr const char* NoMoveCueFile = "m3_pump.wav";
inline constexpr const char* WinCueFile = "awp1.wav";
inline constexpr const char* MusicFile = "g_3.mid";
inline constexpr int MusicLoopStartMs = 9000;

// The one audio output of the game. Opened on first use: a real device when
// one opens, else SDL's dummy driver, so that a machine without sound still
// runs the game silently. A device that is lost, as when its sound server
// restarts, is opened again by the next cue or the next pass of the music.
class AudioOutput;

// Plays the cue files from the working directory, synchronously: Play
// returns when the sound has been heard to its end. A file that is missing
// or cannot be played gives the game's own default sound instead. With no
// sound output, cues are silent and return at once.
class WaveCues final : public CuePlayer {
  public:
    WaveCues();
    ~WaveCues();
    void Play(Cue cue) override;

  private:
    std::shared_ptr<AudioOutput> output_;
};

inline constexpr const char* SoundfontFolder = "/usr/share/sounds/sf2";

// The General MIDI soundfonts the music looks for, in order of preference,
// in Debian's soundfont folder or, for a test, in a folder of its own.
std::vector<std::string> DefaultSoundfonts(const std::filesystem::path& folder = SoundfontFolder);

// Starts, ahead of time, the synthesizer that the first MediaPlayer to open
// takes over when it finds the same soundfont: the slow part of opening the
// music, which does not depend on the music file. Returns at once; the
// synthesizer starts on a thread of its own. Does nothing once a player has
// opened or when no soundfont is found; a synthesizer that cannot start is
// reported by the player that takes it over.
void PrepareMusic(const std::vector<std::string>& soundfonts = DefaultSoundfonts());

// MediaPlayer1: plays a MIDI file from a start position in milliseconds to
// its end, and reports the end of every play once. The synthesizer renders
// into the shared audio output, mixed under the cues, so the music goes on
// while a cue holds the game.
//
// The open checks at once what it can: the file, its tempo map, that a
// soundfont is there, the output. The synthesizer starts after it returns,
// on a thread of the player's own, and a play asked for meanwhile begins
// when it is ready. Should it fail (a soundfont that does not load, a
// synthesizer that cannot start), the play waiting for it ends at once and
// the next Play raises EMCIDeviceError with the cause; the player is then
// closed.
//
// Positions are always milliseconds, measured along the file's tempo map.
// A play whose start lies at or past the end of the piece plays the whole
// piece from its start instead, and every play lasts at least one second of
// audio, padded with silence, before its end is reported: even an empty or a
// very short piece restarts at most once a second. A play started while
// another runs replaces it; the replaced play reports no end of its own.
class MediaPlayer {
  public:
    explicit MediaPlayer(std::vector<std::string> soundfonts = DefaultSoundfonts());
    // Closes an open device, which stops the music; sends nothing when the
    // player was never opened.
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Opens the MIDI file; raises EMCIDeviceError with a text naming the
    // cause (file missing, not a MIDI file, no soundfont, no output).
    void Open(const std::string& fileName);
    void SetTimeFormatMilliseconds();
    void SetStartPosition(int milliseconds);
    // Starts playing from the start position and returns at once; raises
    // the synthesizer's failure after the play it ended.
    void Play();
    // Called once when a play ends, on one of the player's threads or, for
    // a synthesizer already known to have failed, inside Play: the caller
    // hands it to its own thread. Never called once destruction returns.
    void SetOnNotify(std::function<void()> notify);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace fifteen
