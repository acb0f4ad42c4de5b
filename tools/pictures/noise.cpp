/*
 * Computes repeatable noise from coordinates and a seed, with no stored state. Lattice hashes
 * whole-number points into heights, ValueNoise blends the four around a position, and FractalNoise
 * sums ever finer layers of that.
 */
#include "noise.h"

#include <cmath>

namespace fifteen::pictures {
namespace {

std::uint32_t Scramble(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

double Lattice(int x, int y, std::uint32_t seed) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    // Hashing y before mixing in x keeps (x, y) and (y, x) from giving the same height. Unsigned
    // arithmetic lets negative coordinates and overflow wrap harmlessly.
    const std::uint32_t h = Scramble(ux * 0x9e3779b1U ^ Scramble(uy + seed * 0x85ebca77U));
    return static_cast<double>(h) / 4294967296.0;
}

// The slope is zero at 0 and 1, so neighbouring cells join without a crease.
double Smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

} // namespace

double ValueNoise(double x, double y, std::uint32_t seed) {
    // floor rather than a plain cast, so -0.3 falls in cell -1 at 0.7.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = Smooth(x - fx);
    const double ty = Smooth(y - fy);
    const double top = Lerp(Lattice(ix, iy, seed), Lattice(ix + 1, iy, seed), tx);
    const double bottom = Lerp(Lattice(ix, iy + 1, seed), Lattice(ix + 1, iy + 1, seed), tx);
    return Lerp(top, bottom, ty);
}

double FractalNoise(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101U);
        total += weight;
        x *= 2.0;
        y *= 2.0;
        weight *= 0.5;
    }
    // Dividing by the summed weights, 0.875 for three octaves, restores the range. octaves must be
    // at least 1.
    return sum / total;
}

} // namespace fifteen::pictures
