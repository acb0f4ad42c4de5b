#pragma once

// Smooth pseudo-random fields for the wood grain. The same coordinates and
// seed always give the same value, so the pictures come out identical on
// every run.

#include <cstdint>

namespace fifteen::pictures {

// Value noise in [0, 1): random heights on the integer lattice, blended
// smoothly in between.
double ValueNoise(double x, double y, std::uint32_t seed);

// Several octaves of value noise, each twice as fine and half as strong as
// the one before; in [0, 1).
double FractalNoise(double x, double y, std::uint32_t seed, int octaves);

} // namespace fifteen::pictures
