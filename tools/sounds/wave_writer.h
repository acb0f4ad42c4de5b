// Writes 16-bit PCM wave files at 44100 Hz from float samples in [-1, 1].
#pragma once

#include <filesystem>
#include <vector>

namespace fifteen::sounds {

inline constexpr int Rate = 44100;

// Stereo sound as two channels of equal length.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

void WriteWave(const std::filesystem::path& path, const Stereo& sound);

} // namespace fifteen::sounds
