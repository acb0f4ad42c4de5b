// The game's own default sound: what a cue plays when its wave file is
// missing or cannot be played. Made in code, so it is always there.
#pragma once

#include <cstdint>
#include <vector>

namespace fifteen {

// A short soft two-note blip in the output's format: 44100 Hz, stereo
// frames, signed 16-bit samples, left and right alike.
const std::vector<std::int16_t>& DefaultCueSamples();

} // namespace fifteen
