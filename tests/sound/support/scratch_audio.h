// A scratch working directory for one sound test, with SDL's disk driver
// recording the mixed output into a file inside it.
#pragma once

#include "scratch_dir.h"
#include "sound/module/audio_output.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fifteen::test {

class ScratchAudio : public ScratchWorkingDir {
  public:
    // Makes the directory, enters it and points the disk driver at it.
    // `realTime` false lets the disk driver run as fast as it can. The
    // driver a test chooses is reset on leaving, so the next test in the
    // same process records again.
    explicit ScratchAudio(bool realTime = true);
    ~ScratchAudio();
    // True once an audio device has been opened and has written its file.
    bool Recorded() const;
    // Waits until the output has written `frames` frames, at most `timeout`:
    // the music starts when its synthesizer is ready, on a thread of its
    // own, which on a loaded machine or under a sanitizer takes a while.
    bool WaitForFrames(std::size_t frames,
                       std::chrono::seconds timeout = std::chrono::seconds(30)) const;
    // What the output played, as interleaved stereo 16-bit samples; read it
    // after the players are gone and the output is closed.
    std::vector<std::int16_t> Recording() const;

  private:
    std::optional<std::string> driver_;
};

// The output's frames a second, which the recordings hold.
inline constexpr int Rate = AudioOutput::Rate;

// Root mean square of the samples of frames [from, to), clipped to the data.
double Rms(const std::vector<std::int16_t>& samples, std::size_t fromFrame, std::size_t toFrame);
std::size_t Frames(const std::vector<std::int16_t>& samples);
// The amplitude of the sine at `frequency` in frames [from, to), averaged
// over both channels. The window should hold whole cycles of it.
double ToneLevel(const std::vector<std::int16_t>& samples, std::size_t fromFrame,
                 std::size_t toFrame, double frequency);
// Root mean square of frames [from, to) once the sine at `frequency` has
// been taken out of each channel: what else is heard beside that tone.
double RmsWithoutTone(const std::vector<std::int16_t>& samples, std::size_t fromFrame,
                      std::size_t toFrame, double frequency);
// The lengths in seconds of the runs of sound separated by at least
// `gapSeconds` of near silence.
std::vector<double> Bursts(const std::vector<std::int16_t>& samples, double gapSeconds);

} // namespace fifteen::test
