#include "played_notes.h"

#include "sound/program/midi_reader.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace fifteen {

namespace {

constexpr std::uint8_t BankSelect = 0;
constexpr std::uint8_t RpnLsb = 100;
constexpr std::uint8_t RpnTuningProgram = 3;
constexpr std::uint8_t RpnTuningBank = 4;

struct ChannelEvent {
    enum class Kind { Bank, Program, Note };
    Kind kind;
    std::uint8_t first;
    std::uint8_t second;
};

// One channel's events in the reader's order: track after track, each in
// its own order.
struct Channel {
    std::vector<ChannelEvent> events;
    std::set<int> tracks;
    std::set<std::uint16_t> banks = {0};
    std::set<std::uint8_t> programs = {0};
};

using Preset = std::pair<std::uint16_t, std::uint8_t>;

// Every preset the channel can have at any moment: a play may begin where
// an earlier one was broken off, on the state it left behind.
std::vector<Preset> AnyPreset(const Channel& channel, bool drums) {
    std::vector<Preset> presets;
    for (const std::uint8_t program : channel.programs) {
        if (drums) {
            presets.emplace_back(DrumBank, program);
            continue;
        }
        for (const std::uint16_t bank : channel.banks)
            presets.emplace_back(bank, program);
    }
    return presets;
}

// The notes of one channel. The synthesizer's player sends a track's events
// in their order, but the events of several tracks in turns of a few ticks,
// and when it seeks all of each track up to the point in turn: only when one
// track alone picks the channel's sounds and plays its notes is the order
// certain. A note before the channel's first program change may still
// sound with any of its presets.
void AddNotes(const Channel& channel, std::uint8_t number, std::vector<PlayedNote>& notes) {
    const bool drums = number == DrumChannel;
    const std::vector<Preset> any = AnyPreset(channel, drums);
    const bool inOrder = channel.tracks.size() <= 1;
    std::optional<std::uint16_t> bank;
    std::vector<Preset> presets = any;
    for (const ChannelEvent& event : channel.events) {
        if (!inOrder && event.kind != ChannelEvent::Kind::Note) continue;
        switch (event.kind) {
        case ChannelEvent::Kind::Bank:
            bank = event.first;
            break;
        case ChannelEvent::Kind::Program:
            presets.clear();
            if (drums) {
                presets.emplace_back(DrumBank, event.first);
            } else if (bank) {
                presets.emplace_back(*bank, event.first);
            } else {
                for (const std::uint16_t b : channel.banks)
                    presets.emplace_back(b, event.first);
            }
            break;
        case ChannelEvent::Kind::Note:
            for (const auto& [b, program] : presets)
                notes.push_back({b, program, event.first, event.second, number});
            break;
        }
    }
}

} // namespace

std::optional<std::vector<PlayedNote>> ScanPlayedNotes(std::span<const std::uint8_t> midi) {
    std::array<Channel, 16> channels;
    bool followed = true;
    const auto shape = ReadMidiFile(midi, [&](const MidiEvent& event) {
        if (event.status == 0xF0u || event.status == 0xF7u) followed = false;
        if (event.status >= 0xF0u) return;
        if (std::any_of(event.data.begin(), event.data.end(),
                        [](std::uint8_t byte) { return byte >= 0x80u; }))
            followed = false;
        const std::uint8_t kind = event.status & 0xF0u;
        const std::uint8_t number = event.status & 0x0Fu;
        Channel& channel = channels[number];
        const auto add = [&](ChannelEvent::Kind what, std::uint8_t first, std::uint8_t second) {
            channel.events.push_back({what, first, second});
            channel.tracks.insert(event.track);
        };
        if (kind == 0x90u && event.data[1] > 0) {
            add(ChannelEvent::Kind::Note, event.data[0], event.data[1]);
        } else if (kind == 0xC0u) {
            add(ChannelEvent::Kind::Program, event.data[0], 0);
            channel.programs.insert(event.data[0]);
        } else if (kind == 0xB0u && event.data[0] == BankSelect && number != DrumChannel) {
            add(ChannelEvent::Kind::Bank, event.data[1], 0);
            channel.banks.insert(event.data[1]);
        } else if (kind == 0xB0u && event.data[0] == RpnLsb &&
                   (event.data[1] == RpnTuningProgram || event.data[1] == RpnTuningBank)) {
            followed = false;
        }
    });
    if (!shape || !followed) return std::nullopt;

    std::vector<PlayedNote> notes;
    for (std::size_t number = 0; number < channels.size(); ++number)
        AddNotes(channels[number], static_cast<std::uint8_t>(number), notes);
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

} // namespace fifteen
