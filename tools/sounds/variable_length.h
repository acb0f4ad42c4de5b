// The variable-length numbers of a MIDI file: seven bits a byte, the most
// significant first, every byte but the last with its top bit set. Written
// in this header alone, so that the game's tests write their MIDI files the
// same way without the generator depending on anything of theirs.
#pragma once

#include <cstdint>
#include <vector>

namespace fifteen::sounds {

inline void PutVarLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0)
        out.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
}

} // namespace fifteen::sounds
