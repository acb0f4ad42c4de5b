/*
 * Computes three short sounds sample by sample. The slide and the knock each fill one mono buffer
 * with decaying sines and band-passed noise, which Mono copies to two channels; the fanfare mixes
 * its notes straight into a left and a right buffer. Each sound ends in Finish, which sets the
 * final level, so the loudness figures before it matter only relative to one another. The noise
 * starts from a fixed state, so each run gives the same samples.
 */
#include "cues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace fifteen::sounds {

namespace {

constexpr double Pi = std::numbers::pi;

double Time(std::size_t frame) {
    return static_cast<double>(frame) / Rate;
}

std::size_t FramesOf(double seconds) {
    return static_cast<std::size_t>(seconds * Rate);
}

// Reproducible white noise in [-1, 1].
class Noise {
  public:
    // Steps a 64-bit linear congruential generator, whose overflow simply wraps. Only the top 53
    // bits are used, since the low bits repeat soonest; dividing by 2^52 gives 0 up to 2, and
    // subtracting 1 centres that on zero.
    double Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

  private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// A two-pole band-pass filter whose centre may move from sample to sample.
class BandPass {
  public:
    // The coefficients are worked out anew for each sample, so the centre can glide while the
    // stored inputs and outputs carry the ringing on. The centre must lie between 0 and half of
    // Rate, and q above 0; a larger q narrows the band.
    double Step(double input, double centre, double q) {
        const double w = 2.0 * Pi * centre / Rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0;
        const double a1 = -2.0 * std::cos(w) / a0;
        const double a2 = (1.0 - alpha) / a0;
        const double out = b0 * input - b0 * x2_ - a1 * y1_ - a2 * y2_;
        x2_ = x1_;
        x1_ = input;
        y2_ = y1_;
        y1_ = out;
        return out;
    }

  private:
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Scales the sound so that its loudest sample reaches `peak`, with short
// fades at both ends against clicks.
Stereo Finish(Stereo sound, double peak) {
    float loudest = 0.0f;
    for (std::size_t i = 0; i < sound.left.size(); ++i)
        loudest = std::max({loudest, std::abs(sound.left[i]), std::abs(sound.right[i])});
    const std::size_t fade = FramesOf(0.004);
    const std::size_t n = sound.left.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The ramp covers 176 frames at each end (0.004 s, rounded down) and is exactly 0 on the
        // first and last sample.
        const double edge = std::min({1.0, static_cast<double>(i) / static_cast<double>(fade),
                                      static_cast<double>(n - 1 - i) / static_cast<double>(fade)});
        const auto gain = static_cast<float>(peak / loudest * edge);
        sound.left[i] *= gain;
        sound.right[i] *= gain;
    }
    return sound;
}

Stereo Mono(const std::vector<float>& samples, double pan) {
    Stereo sound{samples, samples};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sound.left[i] *= static_cast<float>(1.0 - pan);
        sound.right[i] *= static_cast<float>(1.0 + pan);
    }
    return sound;
}

} // namespace

Stereo WoodenSlide() {
    const std::size_t frames = FramesOf(0.21);
    std::vector<float> out(frames);
    Noise noise;
    BandPass swish;
    const double clickAt = 0.165;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = Time(i);
        // The swish rises in pitch as the tile speeds up, then stops at the click.
        const double envelope =
            std::sin(Pi * std::min(1.0, t / clickAt)) * (t < clickAt ? 1.0 : 0.0);
        const double centre = 500.0 + 1500.0 * t / clickAt;
        double value = 0.5 * envelope * envelope * swish.Step(noise.Next(), centre, 1.4);
        if (t >= clickAt) {
            // Wood: a few inharmonic partials dying within a few milliseconds.
            const double c = t - clickAt;
            // Falls to about a third every 7 ms, leaving under 0.2 percent when the buffer ends 45
            // ms after the click. The sines start at phase 0, so the click sets in without a jump.
            const double decay = std::exp(-c * 140.0);
            value +=
                decay * (0.6 * std::sin(2 * Pi * 740.0 * c) + 0.35 * std::sin(2 * Pi * 1910.0 * c) +
                         0.2 * std::sin(2 * Pi * 3150.0 * c));
        }
        out[i] = static_cast<float>(value);
    }
    return Finish(Mono(out, 0.0), 0.5);
}

Stereo DullKnock() {
    const std::size_t frames = FramesOf(0.15);
    std::vector<float> out(frames);
    Noise noise;
    BandPass thud;
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = Time(i);
        // The pitch falls quickly from 170 Hz to 85 Hz, as in a struck box.
        const double frequency = 85.0 + 85.0 * std::exp(-t * 60.0);
        // The phase is summed step by step because the frequency changes; multiplying the current
        // frequency by t would give the wrong pitch.
        phase += 2 * Pi * frequency / Rate;
        const double body = std::exp(-t * 32.0) * std::sin(phase);
        const double knock = std::exp(-t * 300.0) * thud.Step(noise.Next(), 400.0, 2.0);
        out[i] = static_cast<float>(body + 1.5 * knock);
    }
    return Finish(Mono(out, 0.0), 0.55);
}

namespace {

// One brass-like note: harmonics that brighten as the note swells, with a
// slow vibrato, starting at `start` and sounding for `length` seconds.
void AddBrass(std::vector<float>& out, double frequency, double start, double length,
              double level) {
    const std::size_t from = FramesOf(start);
    // The extra 0.25 s holds the release, which has sunk to about 1 percent by then. A note that
    // would outlast the buffer is cut at its end.
    const std::size_t to = std::min(out.size(), FramesOf(start + length + 0.25));
    double phase = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const double t = Time(i) - start;
        const double attack = std::min(1.0, t / 0.03);
        const double release = t < length ? 1.0 : std::exp(-(t - length) * 18.0);
        const double swell = attack * release * (0.8 + 0.2 * std::exp(-t * 3.0));
        const double vibrato = 1.0 + 0.004 * std::sin(2 * Pi * 5.5 * t) * std::min(1.0, t / 0.3);
        phase += 2 * Pi * frequency * vibrato / Rate;
        const double brightness = 0.3 + 0.35 * attack * std::exp(-t * 3.0);
        double value = 0.0;
        double weight = 1.0;
        // The limit keeps harmonics well below half of Rate, above which they would fold back as
        // false tones. At 1046.5 Hz a note gets 7 harmonics, at 392 Hz all 12.
        for (int h = 1; h <= 12 && frequency * h < 8000.0; ++h) {
            value += weight * std::sin(h * phase);
            weight *= brightness;
        }
        out[i] += static_cast<float>(level * swell * value);
    }
}

} // namespace

Stereo Fanfare() {
    const std::size_t frames = FramesOf(1.55);
    std::vector<float> left(frames), right(frames);
    // G4 C5 E5 G5 rising, then C5 E5 G5 C6 together.
    const double arpeggio[] = {392.00, 523.25, 659.25, 783.99};
    for (int k = 0; k < 4; ++k) {
        const double pan = 0.15 * (k - 1.5) / 1.5;
        AddBrass(left, arpeggio[k], 0.11 * k, 0.1, 0.8 * (1.0 - pan));
        AddBrass(right, arpeggio[k], 0.11 * k, 0.1, 0.8 * (1.0 + pan));
    }
    const double chord[] = {523.25, 659.25, 783.99, 1046.50};
    for (int k = 0; k < 4; ++k) {
        AddBrass(left, chord[k], 0.46, 0.75, 0.45);
        // Tuned 0.2 percent sharp of the left channel, so the two drift against each other and the
        // chord sounds wider.
        AddBrass(right, chord[k] * 1.002, 0.46, 0.75, 0.45);
    }
    return Finish({left, right}, 0.6);
}

} // namespace fifteen::sounds
