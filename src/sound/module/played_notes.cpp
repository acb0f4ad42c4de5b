#include "played_notes.h"

#include "sound/program/midi_reader.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace fifteen {

namespace {

constexpr std::uint8_t BankSelect = 0;
constexpr std::uint8_t BankSelectLsb = 32;
constexpr std::uint8_t RpnLsb = 100;
constexpr std::uint8_t RpnTuningProgram = 3;
constexpr std::uint8_t RpnTuningBank = 4;

// How the synthesizer reads a bank select: "gs" from the start, and what a
// reset switches it to. It holds for all channels until the next reset.
enum class BankStyle { Gs, Gm, Xg };

// What a system exclusive message does to the choice of presets.
struct SysexEffect {
    enum class Kind { None, Reset, Part };
    Kind kind = Kind::None;
    // A reset's bank select style.
    BankStyle style = BankStyle::Gs;
    // A part message's channel, and whether it makes that channel a drum
    // channel or a melodic one.
    int channel = 0;
    bool drums = false;
};

// The effect of a system exclusive message (its data after 0xF0) as
// FluidSynth 2.3 to 2.6 read it, or nullopt where it is none we know to
// leave the presets alone or follow here. A message may also not take effect
// at all (its device number or checksum may not be the synthesizer's, and
// 2.3 answers another device number than 2.4), so whatever it does is added
// to what the channel could do without it.
std::optional<SysexEffect> ReadSysex(std::span<const std::uint8_t> data) {
    using Kind = SysexEffect::Kind;
    // FluidSynth's player leaves the closing 0xF7 out.
    if (!data.empty() && data.back() == 0xF7u) data = data.first(data.size() - 1);
    if (std::any_of(data.begin(), data.end(), [](std::uint8_t byte) { return byte >= 0x80u; }))
        return std::nullopt;
    if (data.size() < 4) return SysexEffect{};
    const std::uint8_t maker = data[0];
    // Universal: GM system on and off, master volume. A tuning is not among
    // them: it changes the pitch alone, but the cut font then sounds by the
    // smallest step apart from the whole one in places.
    if (maker == 0x7Eu && data[2] == 0x09u) {
        if (data[3] == 0x01u) return SysexEffect{Kind::Reset, BankStyle::Gm};
        if (data[3] == 0x02u) return SysexEffect{};
        // GM2 on switches to a bank select style of its own from 2.6 on.
        return std::nullopt;
    }
    if (maker == 0x7Fu && data[2] == 0x04u && data[3] == 0x01u) return SysexEffect{};
    // A GS parameter: only the mode (a reset) and a part's use for rhythm
    // have an effect, and only with a single data byte in range.
    if (maker == 0x41u && data[2] == 0x42u && data[3] == 0x12u) {
        if (data.size() != 9) return SysexEffect{};
        const unsigned address = data[4] << 16 | data[5] << 8 | data[6];
        const std::uint8_t value = data[7];
        if (address == 0x40007Fu && (value == 0x00u || value == 0x7Fu))
            return SysexEffect{Kind::Reset, value == 0 ? BankStyle::Gs : BankStyle::Gm};
        if ((address & 0xFFF0FFu) == 0x401015u && value <= 0x02u) {
            const int part = static_cast<int>(address >> 8 & 0x0Fu);
            const int channel = part >= 10 ? part : (part == 0 ? DrumChannel : part - 1);
            return SysexEffect{Kind::Part, BankStyle::Gs, channel, value != 0};
        }
        return SysexEffect{};
    }
    // An XG parameter: only the system on (a reset) has an effect.
    if (maker == 0x43u && data[2] == 0x4Cu) {
        if (data.size() == 7 && data[3] == 0 && data[4] == 0 &&
            (data[5] == 0x7Eu || data[5] == 0x7Fu) && data[6] == 0)
            return SysexEffect{Kind::Reset, BankStyle::Xg};
        return SysexEffect{};
    }
    return std::nullopt;
}

// A channel's part in choosing a preset: whether it is a drum channel, and
// the bank its next program change asks for.
struct Selection {
    bool drums = false;
    std::uint16_t bank = 0;

    auto operator<=>(const Selection&) const = default;
};
using Selections = std::set<Selection>;

Selection Initial(int channel) {
    return channel == DrumChannel ? Selection{true, DrumBank} : Selection{false, 0};
}

// What a bank select (controller 0, or 32 with `lsb`) may make of `from`
// under `style`, by every FluidSynth from 2.3 to 2.6. In "gs" the drum
// channel keeps its bank before 2.4 and takes 128 plus the value from 2.4 on.
// In "xg" controller 0 makes the channel a drum channel from 120 on (before
// 2.4) or at 120, 126 and 127 (from 2.4), a melodic one below, and a drum
// channel's bank 128 from 2.5 on; controller 32 is the bank, which a drum
// channel ignores from 2.5 on. "gm" ignores both.
void AddAfterBank(Selection from, bool lsb, std::uint8_t value, BankStyle style, Selections& to) {
    const auto drumBank = static_cast<std::uint16_t>(DrumBank + value);
    switch (style) {
    case BankStyle::Gm:
        to.insert(from);
        break;
    case BankStyle::Gs:
        if (lsb) {
            to.insert(from);
        } else if (from.drums) {
            to.insert(from);
            to.insert({true, drumBank});
        } else {
            to.insert({false, value});
        }
        break;
    case BankStyle::Xg:
        if (lsb) {
            if (from.drums) to.insert(from);
            to.insert({from.drums, value});
            break;
        }
        if (value >= 120) {
            to.insert({true, from.bank});
            to.insert({true, DrumBank});
        }
        if (value < 120 || (value > 120 && value < 126)) to.insert({false, from.bank});
        break;
    }
}

// What a GS part message may make of `from`: the channel's new kind, its
// bank kept (before 2.5) or that kind's first (from 2.5 on), and program 0.
void AddAfterPart(Selection from, bool drums, Selections& to) {
    to.insert({drums, from.bank});
    to.insert({drums, drums ? DrumBank : std::uint16_t{0}});
}

using Preset = std::pair<std::uint16_t, std::uint8_t>;

// The presets a program change asks for: a melodic channel's bank; a drum
// channel's, from 2.4 on, and before it the drum bank, where FluidSynth
// also looks when the channel's bank lacks the program.
void AddPresets(Selection selection, std::uint8_t program, std::set<Preset>& presets) {
    presets.emplace(selection.bank, program);
    if (selection.drums) presets.emplace(DrumBank, program);
}

struct ChannelEvent {
    enum class Kind { Bank, BankLsb, Program, Note, Reset, Part };
    Kind kind = Kind::Note;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    int track = 0;
    std::int64_t tick = 0;
    // Its place among all the file's events, in the reader's order.
    std::size_t order = 0;
};

// A reset or part message, for the channels it reaches.
struct Message {
    SysexEffect effect;
    int track = 0;
    std::int64_t tick = 0;
    std::size_t order = 0;
};

// One channel's events in the reader's order: track after track, each in
// its own order.
struct Channel {
    std::vector<ChannelEvent> events;
    std::set<int> tracks;
    std::set<std::uint8_t> programs = {0};
    // The kinds the part messages addressed to it make it.
    std::set<bool> parts;
};

// The synthesizer's player sends a track's events in their order, but the
// events of several tracks in turns of a few ticks, each turn track after
// track, and when it seeks all of each track up to the point in turn. A
// message comes before an event of a later track at its tick or later, and
// before the events after it in its own track, in every order.
bool Leads(const Message& message, const std::vector<ChannelEvent>& events) {
    return std::all_of(events.begin(), events.end(), [&](const ChannelEvent& event) {
        return event.track == message.track
                   ? event.order > message.order
                   : event.track > message.track && event.tick >= message.tick;
    });
}

// Every selection the channel can have at any moment, with its events in
// any order under any style the piece can switch to: a play may begin where
// an earlier one was broken off, on the state it left behind.
Selections AnySelection(const Channel& channel, int number, const std::set<BankStyle>& styles) {
    Selections any = {Initial(number)};
    for (std::size_t size = 0; size != any.size();) {
        size = any.size();
        Selections more = any;
        for (const Selection from : any) {
            for (const ChannelEvent& event : channel.events) {
                if (event.kind != ChannelEvent::Kind::Bank &&
                    event.kind != ChannelEvent::Kind::BankLsb)
                    continue;
                for (const BankStyle style : styles)
                    AddAfterBank(from, event.kind == ChannelEvent::Kind::BankLsb, event.first,
                                 style, more);
            }
            for (const bool drums : channel.parts)
                AddAfterPart(from, drums, more);
        }
        any = std::move(more);
    }
    return any;
}

// The notes of one channel. Only when one track alone picks the channel's
// sounds and plays its notes is the order of its events certain. A note
// before the channel's first program change may still sound with any of
// its presets.
void AddNotes(const Channel& channel, std::uint8_t number, const std::set<BankStyle>& styles,
              std::vector<PlayedNote>& notes) {
    const Selections anySelection = AnySelection(channel, number, styles);
    std::set<Preset> any;
    for (const Selection selection : anySelection)
        for (const std::uint8_t program : channel.programs)
            AddPresets(selection, program, any);
    const bool inOrder = channel.tracks.size() <= 1;
    Selections selections = anySelection;
    std::set<Preset> presets = any;
    for (const ChannelEvent& event : channel.events) {
        if (!inOrder && event.kind != ChannelEvent::Kind::Note) continue;
        Selections after;
        switch (event.kind) {
        case ChannelEvent::Kind::Bank:
        case ChannelEvent::Kind::BankLsb:
            for (const Selection from : selections)
                for (const BankStyle style : styles)
                    AddAfterBank(from, event.kind == ChannelEvent::Kind::BankLsb, event.first,
                                 style, after);
            selections = std::move(after);
            break;
        case ChannelEvent::Kind::Program:
            presets.clear();
            for (const Selection selection : selections)
                AddPresets(selection, event.first, presets);
            break;
        case ChannelEvent::Kind::Note:
            for (const auto& [bank, program] : presets)
                notes.push_back({bank, program, event.first, event.second, number});
            break;
        case ChannelEvent::Kind::Reset:
        case ChannelEvent::Kind::Part:
            // Either may not take effect, so both add to what the channel had.
            if (event.kind == ChannelEvent::Kind::Reset) {
                after.insert(Initial(number));
            } else {
                for (const Selection from : selections)
                    AddAfterPart(from, event.first != 0, after);
            }
            for (const Selection selection : after)
                AddPresets(selection, 0, presets);
            selections.insert(after.begin(), after.end());
            break;
        }
    }
}

} // namespace

std::optional<std::vector<PlayedNote>> ScanPlayedNotes(std::span<const std::uint8_t> midi) {
    std::array<Channel, 16> channels;
    std::vector<Message> messages;
    std::set<BankStyle> styles = {BankStyle::Gs};
    bool followed = true;
    std::size_t order = 0;
    const auto shape = ReadMidiFile(midi, [&](const MidiEvent& event) {
        ++order;
        if (event.status == 0xF0u) {
            const auto effect = ReadSysex(event.data);
            if (!effect) followed = false;
            if (!effect || effect->kind == SysexEffect::Kind::None) return;
            if (effect->kind == SysexEffect::Kind::Reset) styles.insert(effect->style);
            messages.push_back({*effect, event.track, event.tick, order});
            return;
        }
        if (event.status == 0xF7u) followed = false;
        if (event.status >= 0xF0u) return;
        if (std::any_of(event.data.begin(), event.data.end(),
                        [](std::uint8_t byte) { return byte >= 0x80u; }))
            followed = false;
        const std::uint8_t kind = event.status & 0xF0u;
        const std::uint8_t number = event.status & 0x0Fu;
        Channel& channel = channels[number];
        const auto add = [&](ChannelEvent::Kind what, std::uint8_t first, std::uint8_t second) {
            channel.events.push_back({what, first, second, event.track, event.tick, order});
            channel.tracks.insert(event.track);
        };
        if (kind == 0x90u && event.data[1] > 0) {
            add(ChannelEvent::Kind::Note, event.data[0], event.data[1]);
        } else if (kind == 0xC0u) {
            add(ChannelEvent::Kind::Program, event.data[0], 0);
            channel.programs.insert(event.data[0]);
        } else if (kind == 0xB0u && event.data[0] == BankSelect) {
            add(ChannelEvent::Kind::Bank, event.data[1], 0);
        } else if (kind == 0xB0u && event.data[0] == BankSelectLsb) {
            add(ChannelEvent::Kind::BankLsb, event.data[1], 0);
        } else if (kind == 0xB0u && event.data[0] == RpnLsb &&
                   (event.data[1] == RpnTuningProgram || event.data[1] == RpnTuningBank)) {
            followed = false;
        }
    });
    if (!shape || !followed) return std::nullopt;

    // A message that comes before all of a channel's events in every order
    // leaves it in a state it can have anyway; any other takes its place
    // among them.
    for (std::size_t number = 0; number < channels.size(); ++number) {
        Channel& channel = channels[number];
        std::vector<ChannelEvent> placed;
        for (const Message& message : messages) {
            const bool part = message.effect.kind == SysexEffect::Kind::Part;
            if (part && message.effect.channel != static_cast<int>(number)) continue;
            if (part) channel.parts.insert(message.effect.drums);
            if (Leads(message, channel.events)) continue;
            placed.push_back({part ? ChannelEvent::Kind::Part : ChannelEvent::Kind::Reset,
                              static_cast<std::uint8_t>(message.effect.drums), 0, message.track,
                              message.tick, message.order});
        }
        for (const ChannelEvent& event : placed) {
            channel.tracks.insert(event.track);
            channel.events.insert(
                std::upper_bound(
                    channel.events.begin(), channel.events.end(), event,
                    [](const ChannelEvent& a, const ChannelEvent& b) { return a.order < b.order; }),
                event);
        }
    }

    std::vector<PlayedNote> notes;
    for (std::size_t number = 0; number < channels.size(); ++number)
        AddNotes(channels[number], static_cast<std::uint8_t>(number), styles, notes);
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

} // namespace fifteen
