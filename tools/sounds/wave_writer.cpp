/*
 * Writes a sound as a fixed 44-byte header followed by its samples, left before right in each
 * frame. Numbers go out byte by byte, lowest first, so the result does not depend on the machine's
 * byte order. The stream is checked once, after the last write.
 */
#include "wave_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace fifteen::sounds {

namespace {

void Put32(std::ofstream& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>(value >> (8 * i)));
}

void Put16(std::ofstream& out, std::uint16_t value) {
    out.put(static_cast<char>(value));
    out.put(static_cast<char>(value >> 8));
}

std::uint16_t ToSample(float value) {
    // Without the clamp, a value beyond full scale would wrap round in 16 bits and change sign.
    const float clipped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767.0f)));
}

} // namespace

void WriteWave(const std::filesystem::path& path, const Stereo& sound) {
    const auto frames = static_cast<std::uint32_t>(sound.left.size());
    const std::uint32_t dataBytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // Counts what follows this field: 36 more header bytes and the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 2);
    Put32(out, Rate);
    Put32(out, Rate * 4);
    Put16(out, 4);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        Put16(out, ToSample(sound.left[i]));
        Put16(out, ToSample(sound.right[i]));
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace fifteen::sounds
