/*
 * Points SDL's disk driver at a raw file in the scratch directory by way of environment variables,
 * and measures what was written there. The constructor has to run before an audio device opens,
 * since SDL looks at the variables then. Recording turns the file into interleaved stereo samples,
 * and the free functions take levels, tones and bursts from them. Those functions count in frames,
 * two samples each, and clip a range to the data first.
 */
#include "scratch_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <thread>

namespace fifteen::test {

namespace {

// On the 16-bit scale, about a thousandth of the full 32767; a window at or below it counts as
// quiet.
constexpr double SilenceRms = 30.0;

std::filesystem::path RecordingPath(const std::filesystem::path& dir) {
    return dir / "out.raw";
}

// The sine at `frequency` that best fits one channel of frames [from, to):
// a cos(wt) + b sin(wt).
struct SineFit {
    double step;
    double a = 0.0;
    double b = 0.0;
    double At(std::size_t frame) const {
        const double phase = step * static_cast<double>(frame);
        return a * std::cos(phase) + b * std::sin(phase);
    }
};

// Correlates the channel with a cosine and a sine. The range must be non-empty and inside the
// samples, which the callers see to by clipping first.
SineFit FitSine(const std::vector<std::int16_t>& samples, std::size_t fromFrame,
                std::size_t toFrame, int channel, double frequency) {
    SineFit fit{2 * std::numbers::pi * frequency / Rate};
    for (std::size_t frame = fromFrame; frame < toFrame; ++frame) {
        // The phase counts from frame 0 of the recording, not from fromFrame, so At must be given
        // the same absolute frame numbers.
        const double phase = fit.step * static_cast<double>(frame);
        const double value = samples[frame * 2 + static_cast<std::size_t>(channel)];
        fit.a += value * std::cos(phase);
        fit.b += value * std::sin(phase);
    }
    // Over whole cycles a squared sine sums to half the frame count, so 2/N turns the sums into
    // amplitudes. Over a broken cycle the fit is only approximate.
    const double scale = 2.0 / static_cast<double>(toFrame - fromFrame);
    fit.a *= scale;
    fit.b *= scale;
    return fit;
}

} // namespace

ScratchAudio::ScratchAudio(bool realTime) {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER")) driver_ = driver;
    setenv("SDL_DISKAUDIOFILE", RecordingPath(Path()).c_str(), 1);
    // SDL 3, under the SDL 2 name, knows no delay but a time scale.
    if (realTime) {
        // Removed, not just left alone: an earlier object in the same process may have set them to
        // 0.
        unsetenv("SDL_DISKAUDIODELAY");
        unsetenv("SDL_AUDIO_DISK_TIMESCALE");
    } else {
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_AUDIO_DISK_TIMESCALE", "0", 1);
    }
}

ScratchAudio::~ScratchAudio() {
    if (driver_)
        setenv("SDL_AUDIODRIVER", driver_->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

bool ScratchAudio::Recorded() const {
    return std::filesystem::exists(RecordingPath(Path()));
}

bool ScratchAudio::WaitForFrames(std::size_t frames, std::chrono::seconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    constexpr std::uintmax_t BytesPerFrame = 2 * sizeof(std::int16_t);
    while (std::chrono::steady_clock::now() < until) {
        // The error code keeps a file that does not exist yet from throwing; it counts as not
        // ready and is polled again.
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(RecordingPath(Path()), missing);
        if (!missing && size >= frames * BytesPerFrame) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::int16_t> ScratchAudio::Recording() const {
    std::ifstream in(RecordingPath(Path()), std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    // A lone last byte fails the read and is dropped; a file that cannot be opened gives no
    // samples.
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(sample);
    return samples;
}

std::size_t Frames(const std::vector<std::int16_t>& samples) {
    return samples.size() / 2;
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t fromFrame, std::size_t toFrame) {
    // Clipping comes before the comparison, so a range wholly past the end also counts as empty
    // and nothing is divided by zero.
    toFrame = std::min(toFrame, Frames(samples));
    if (fromFrame >= toFrame) return 0.0;
    double sum = 0.0;
    for (std::size_t i = fromFrame * 2; i < toFrame * 2; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>((toFrame - fromFrame) * 2));
}

double ToneLevel(const std::vector<std::int16_t>& samples, std::size_t fromFrame,
                 std::size_t toFrame, double frequency) {
    toFrame = std::min(toFrame, Frames(samples));
    if (fromFrame >= toFrame) return 0.0;
    double level = 0.0;
    for (int channel = 0; channel < 2; ++channel) {
        const SineFit fit = FitSine(samples, fromFrame, toFrame, channel, frequency);
        // hypot gives the amplitude whatever the phase; amplitudes of 3000 and 1000 in the two
        // channels give a level of 2000.
        level += std::hypot(fit.a, fit.b) / 2;
    }
    return level;
}

double RmsWithoutTone(const std::vector<std::int16_t>& samples, std::size_t fromFrame,
                      std::size_t toFrame, double frequency) {
    toFrame = std::min(toFrame, Frames(samples));
    if (fromFrame >= toFrame) return 0.0;
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel) {
        const SineFit fit = FitSine(samples, fromFrame, toFrame, channel, frequency);
        for (std::size_t frame = fromFrame; frame < toFrame; ++frame) {
            const double rest =
                samples[frame * 2 + static_cast<std::size_t>(channel)] - fit.At(frame);
            sum += rest * rest;
        }
    }
    return std::sqrt(sum / static_cast<double>((toFrame - fromFrame) * 2));
}

std::vector<double> Bursts(const std::vector<std::int16_t>& samples, double gapSeconds) {
    constexpr std::size_t Window = Rate / 100;
    // The gap is cut down to whole 10 ms windows: 0.255 seconds become 25.
    const auto gapWindows = static_cast<std::size_t>(gapSeconds * 100);
    std::vector<double> bursts;
    // Starting with a full gap makes the first loud window open a burst, so back() below never
    // meets an empty list.
    std::size_t quietWindows = gapWindows;
    std::size_t burstStart = 0;
    for (std::size_t window = 0; window * Window < Frames(samples); ++window) {
        if (Rms(samples, window * Window, (window + 1) * Window) <= SilenceRms) {
            ++quietWindows;
            continue;
        }
        if (quietWindows >= gapWindows) {
            burstStart = window;
            bursts.push_back(0.0);
        }
        // The length runs to the latest loud window, shorter pauses included: loud windows 3 to 7
        // give 7 + 1 - 3 = 5 windows, or 0.05 seconds.
        bursts.back() = static_cast<double>(window + 1 - burstStart) / 100;
        quietWindows = 0;
    }
    return bursts;
}

} // namespace fifteen::test
