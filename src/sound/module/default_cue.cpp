#include "default_cue.h"

#include <cmath>
#include <numbers>

namespace fifteen {

namespace {

constexpr double Rate = 44100.0;
constexpr double NoteSeconds = 0.07;
constexpr double Level = 0.3 * 32767.0;

// One bell-like note: a sine with a quiet octave above it, a 3 ms rise and
// an exponential fall, so it starts and ends without a click.
double Note(double frequency, double t) {
    const double rise = std::min(1.0, t / 0.003);
    const double fall = std::exp(-t * 40.0);
    const double tail = std::min(1.0, (NoteSeconds * 1.6 - t) / 0.01);
    const double phase = 2.0 * std::numbers::pi * frequency * t;
    return rise * fall * std::max(0.0, tail) * (std::sin(phase) + 0.25 * std::sin(2.0 * phase));
}

std::vector<std::int16_t> MakeBlip() {
    // Two notes a fifth apart, the second overlapping the first's tail.
    const auto frames = static_cast<std::size_t>(Rate * NoteSeconds * 2.6);
    std::vector<std::int16_t> samples;
    samples.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        double value = Note(880.0, t);
        if (t >= NoteSeconds) value += Note(1318.5, t - NoteSeconds);
        const auto sample = static_cast<std::int16_t>(std::lround(Level * value / 1.25));
        samples.push_back(sample);
        samples.push_back(sample);
    }
    return samples;
}

} // namespace

const std::vector<std::int16_t>& DefaultCueSamples() {
    static const std::vector<std::int16_t> samples = MakeBlip();
    return samples;
}

} // namespace fifteen
