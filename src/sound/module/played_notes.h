// What a piece plays, read from its MIDI bytes: each note it starts, with
// the bank and program the synthesizer's channel asks for at that moment,
// so that the soundfont can be cut down to what these notes sound.
//
// The channel's preset follows FluidSynth's rules, those of every version
// from 2.3 (Debian 12) to 2.6 at once where they differ: every channel
// starts at program 0, channel 10 (9 counting from 0) is the drum channel
// and plays from bank 128; a bank select sets the bank for the channel's
// next program change, read in the synthesizer's "gs" style (controller 0
// the bank, 32 ignored) until a GM, GS or XG reset switches the style. The
// system exclusive messages FluidSynth acts on are followed: the resets and
// a GS part's use for rhythm (which makes a channel a drum channel or a
// melodic one); those it ignores are let be. Where the order of a
// channel's events is not certain, a note is listed with every preset its
// channel could have; nothing is ever left out.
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
// sounds in ways not followed here: a system exclusive message of a kind
// not known to leave the presets alone or be followed (a tuning, GM2 on,
// another maker's, an escape (0xF7) event), a tuning program or bank
// select, a data byte with its top bit set.
std::optional<std::vector<PlayedNote>> ScanPlayedNotes(std::span<const std::uint8_t> midi);

} // namespace fifteen
