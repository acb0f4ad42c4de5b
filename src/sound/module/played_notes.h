// What a piece plays, read from its MIDI bytes: each note it starts, with
// the bank and program the synthesizer's channel asks for at that moment,
// so that the soundfont can be cut down to what these notes sound.
//
// The channel's preset follows FluidSynth's rules: every channel starts at
// program 0, channel 10 (9 counting from 0) is the drum channel and plays
// from bank 128; a bank select (controller 0) sets the bank of a melodic
// channel for its next program change, the drum channel ignores it, and
// controller 32 is ignored (the synthesizer's default "gs" bank select).
// Where the order of a channel's events is not certain, a note is listed
// with every preset its channel could have; nothing is ever left out.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fifteen {

inline constexpr int DrumChannel = 9;
inline constexpr std::uint16_t DrumBank = 128;

struct PlayedNote {
    std::uint16_t bank = 0;
    std::uint8_t program = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;

    auto operator<=>(const PlayedNote&) const = default;
};

// The notes the piece plays, sorted, each once. nullopt when the bytes are
// not a well-formed MIDI file, or when the piece holds what could choose
// sounds in ways not followed here: system exclusive messages (a reset, a
// drum part or a tuning), a tuning program or bank select, a data byte
// with its top bit set.
std::optional<std::vector<PlayedNote>> ScanPlayedNotes(std::span<const std::uint8_t> midi);

} // namespace fifteen
