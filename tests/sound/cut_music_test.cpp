// The soundfont cut down to the piece sounds exactly as the whole one: the
// same piece rendered by FluidSynth from the whole font, loaded by name as
// the game always did, and from the cut one, sample for sample.
#include "row_name.h"
#include "sound/module/piece_soundfont.h"
#include "sound/module/played_notes.h"
#include "sound/module/soundfont_cut.h"
#include "sound/program/midi_timing.h"
#include "sound/program/music_checks.h"
#include "sound/program/sound_files.h"
#include "support/fixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace fifteen {
namespace {

using Samples = std::vector<std::int16_t>;

std::vector<std::uint8_t> GamePiece() {
    std::ifstream file(std::string(FIFTEEN_DATA_DIR) + "/" + MusicFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

using test::MidiTrack;
using test::Sysex;
using Messages = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

// The first track: the tempo, and the system exclusive messages at their
// ticks, in order.
MidiTrack Conductor(const Messages& messages) {
    MidiTrack tempo;
    tempo.Tempo(0, 500000);
    for (const auto& [tick, message] : messages)
        tempo.Event(tick, message);
    tempo.End(7680);
    return tempo;
}

// Eight seconds of a piano that no program change chose, at four
// velocities; a violin from a bank the fonts lack; a drum kit they may
// lack, with a bank select it ignores; a flute; and a guitar chosen in one
// track and played in another; after the first track's messages and before
// the tracks of `more`.
std::vector<std::uint8_t> ManyProgramsWith(const Messages& messages,
                                           const std::vector<MidiTrack>& more) {
    const MidiTrack tempo = Conductor(messages);
    MidiTrack piano;
    const std::uint8_t velocities[] = {30, 64, 100, 127};
    for (std::uint32_t i = 0; i < 8; ++i) {
        piano.Event(i * 960, {0x90, static_cast<std::uint8_t>(36 + 7 * i), velocities[i % 4]});
        piano.Event(i * 960 + 900, {0x80, static_cast<std::uint8_t>(36 + 7 * i), 0});
    }
    piano.End(7680);
    MidiTrack violin;
    violin.Event(0, {0xB1, 0, 3});
    violin.Event(0, {0xC1, 40});
    violin.Event(480, {0x91, 67, 50});
    violin.Event(2400, {0x81, 67, 0});
    violin.Event(2880, {0x91, 79, 110});
    violin.Event(5760, {0x81, 79, 0});
    violin.End(7680);
    MidiTrack drums;
    drums.Event(0, {0xB9, 0, 8});
    drums.Event(0, {0xC9, 25});
    const std::uint8_t keys[] = {36, 38, 42, 46, 49};
    for (std::uint32_t i = 0; i < 30; ++i) {
        drums.Event(i * 240, {0x99, keys[i % 5], static_cast<std::uint8_t>(40 + 3 * i)});
        drums.Event(i * 240 + 120, {0x89, keys[i % 5], 0});
    }
    drums.End(7680);
    MidiTrack flute;
    flute.Event(0, {0xC2, 73});
    flute.Event(0, {0xC3, 24});
    flute.Event(1920, {0x92, 84, 90});
    flute.Event(4800, {0x82, 84, 0});
    flute.End(7680);
    MidiTrack guitar;
    guitar.Event(960, {0x93, 52, 100});
    guitar.Event(3840, {0x83, 52, 0});
    guitar.End(7680);
    std::vector<MidiTrack> tracks = {tempo, piano, violin, drums, flute, guitar};
    tracks.insert(tracks.end(), more.begin(), more.end());
    return test::MidiFile(480, tracks);
}

std::vector<std::uint8_t> ManyPrograms() {
    return ManyProgramsWith({}, {});
}

std::vector<std::uint8_t> GmOn() {
    return Sysex({0x7E, 0x7F, 0x09, 0x01});
}

// Parts 1 to 16 of a GS synthesizer (part 10, at 0x10, plays channel 10).
std::vector<std::uint8_t> RhythmPart(std::uint8_t part, bool drums, std::uint8_t device) {
    return test::GsParameter(0x40, static_cast<std::uint8_t>(0x10 | part), 0x15, drums ? 1 : 0,
                             device);
}

// As a GS file begins: GM on, GS reset, master volume, every part's use for
// rhythm, a reverb; and later a part message that turns the flute's channel
// into a drum channel before its second note. The GS messages go to
// `device`.
std::vector<std::uint8_t> GsPieceTo(std::uint8_t device) {
    Messages messages = {{0, GmOn()},
                         {60, test::GsParameter(0x40, 0x00, 0x7F, 0x00, device)},
                         {120, Sysex({0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F})}};
    for (std::uint8_t part = 0; part < 16; ++part)
        messages.emplace_back(124 + 4 * part, RhythmPart(part, part == 0, device));
    messages.emplace_back(200, test::GsParameter(0x40, 0x01, 0x30, 0x04, device));
    messages.emplace_back(3900, RhythmPart(3, true, device));
    MidiTrack flute;
    flute.Event(4000, {0x92, 38, 110});
    flute.Event(6500, {0x82, 38, 0});
    flute.End(7680);
    return ManyProgramsWith(messages, {flute});
}

std::vector<std::uint8_t> GsPiece() {
    return GsPieceTo(0x7F);
}

std::vector<std::uint8_t> GsPieceToItsDevice() {
    return GsPieceTo(0x10);
}

// After an XG reset (to all devices), bank selects choose drum channels: a
// kit on channel 5, a bank by controller 32 on channel 6, and the drum
// channel made melodic by its bank select 8.
std::vector<std::uint8_t> XgPiece() {
    MidiTrack kit;
    kit.Event(0, {0xB4, 0, 127});
    kit.Event(0, {0xC4, 0});
    kit.Event(0, {0xB5, 0, 0});
    kit.Event(0, {0xB5, 32, 1});
    kit.Event(0, {0xC5, 48});
    for (std::uint32_t i = 0; i < 16; ++i) {
        kit.Event(i * 480, {0x94, static_cast<std::uint8_t>(i % 2 == 0 ? 36 : 40), 100});
        kit.Event(i * 480 + 10, {0x95, static_cast<std::uint8_t>(55 + i), 80});
        kit.Event(i * 480 + 400, {0x84, static_cast<std::uint8_t>(i % 2 == 0 ? 36 : 40), 0});
        kit.Event(i * 480 + 410, {0x85, static_cast<std::uint8_t>(55 + i), 0});
    }
    kit.End(7680);
    return ManyProgramsWith({{0, Sysex({0x43, 0x7F, 0x4C, 0x00, 0x00, 0x7E, 0x00})}}, {kit});
}

// A GM reset after two seconds, in the first track: every channel is back at
// program 0 until its next program change, which comes only in a play that
// seeks past the reset (the seek sends the first track's events first).
std::vector<std::uint8_t> ResetLater() {
    return ManyProgramsWith({{0, test::GsParameter(0x40, 0x00, 0x7F, 0x00, 0x7F)}, {1920, GmOn()}},
                            {});
}

struct Rendered {
    SoundfontLoad load = SoundfontLoad::Failed;
    Samples samples;
};

// The piece as the game's synthesizer renders it, from `startMs` on: a play
// from later than the start renders a first block unheard and without
// notes, in which the player reads the file, and then seeks.
Rendered Render(const std::string& soundfont, const std::vector<std::uint8_t>& midi, int startMs,
                bool cut) {
    Rendered rendered;
    const std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(
        NewMusicSettings(), &delete_fluid_settings);
    const std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth(
        new_fluid_synth(settings.get()), &delete_fluid_synth);
    rendered.load = cut ? LoadPieceSoundfont(synth.get(), settings.get(), midi, soundfont)
                        : LoadWholeSoundfont(synth.get(), settings.get(), soundfont);
    if (rendered.load == SoundfontLoad::Failed) return rendered;
    const std::unique_ptr<fluid_player_t, decltype(&delete_fluid_player)> player(
        new_fluid_player(synth.get()), &delete_fluid_player);
    struct Loading {
        fluid_synth_t* synth;
        bool loading = true;
    } loading{synth.get()};
    fluid_player_set_playback_callback(
        player.get(),
        [](void* data, fluid_midi_event_t* event) {
            auto* state = static_cast<Loading*>(data);
            const bool noteOn = fluid_midi_event_get_type(event) == 0x90 &&
                                fluid_midi_event_get_velocity(event) > 0;
            if (state->loading && noteOn) return FLUID_OK;
            return fluid_synth_handle_midi_event(state->synth, event);
        },
        &loading);
    fluid_player_add_mem(player.get(), midi.data(), midi.size());
    fluid_player_play(player.get());
    Samples block(2 * 1024);
    if (startMs > 0) {
        fluid_synth_write_s16(synth.get(), 64, block.data(), 0, 2, block.data(), 1, 2);
        fluid_player_seek(player.get(), static_cast<int>(MidiTiming::Parse(midi)->TickAt(startMs)));
    }
    loading.loading = false;
    // The player is done once the notes have rung out, a little after the
    // piece's end; two minutes is past the end of either piece.
    for (int blocks = 0; blocks < 120 * 44100 / 1024; ++blocks) {
        if (fluid_player_get_status(player.get()) == FLUID_PLAYER_DONE) break;
        fluid_synth_write_s16(synth.get(), 1024, block.data(), 0, 2, block.data(), 1, 2);
        rendered.samples.insert(rendered.samples.end(), block.begin(), block.end());
    }
    return rendered;
}

struct RenderCase {
    const char* what;
    const char* soundfont;
    std::vector<std::uint8_t> (*piece)();
    int startMs;
};

void PrintTo(const RenderCase& render, std::ostream* out) {
    *out << render.what;
}

class CutSoundfontMusic : public ::testing::TestWithParam<RenderCase> {};

TEST_P(CutSoundfontMusic, SoundsAsTheWholeFontSampleForSample) {
    const std::string soundfont = std::string(SoundfontFolder) + "/" + GetParam().soundfont;
    if (!std::filesystem::exists(soundfont)) GTEST_SKIP() << soundfont << " is not installed";
    const auto midi = GetParam().piece();
    const Rendered whole = Render(soundfont, midi, GetParam().startMs, false);
    const Rendered cut = Render(soundfont, midi, GetParam().startMs, true);
    ASSERT_EQ(whole.load, SoundfontLoad::Whole);
    ASSERT_EQ(cut.load, SoundfontLoad::Cut);

    // Most of it is heard: equal silence would prove nothing.
    const auto heard = std::count_if(whole.samples.begin(), whole.samples.end(),
                                     [](std::int16_t sample) { return std::abs(sample) > 100; });
    EXPECT_GT(heard, static_cast<std::ptrdiff_t>(whole.samples.size() / 4));
    ASSERT_EQ(cut.samples.size(), whole.samples.size());
    const auto [wholeAt, cutAt] =
        std::mismatch(whole.samples.begin(), whole.samples.end(), cut.samples.begin());
    EXPECT_EQ(wholeAt, whole.samples.end())
        << "first differs at frame " << (wholeAt - whole.samples.begin()) / 2 << ": " << *wholeAt
        << " from the whole font, " << *cutAt << " from the cut one";

    // And it is much the smaller font.
    const auto notes = ScanPlayedNotes(midi);
    ASSERT_TRUE(notes);
    const auto font = CutSoundfont(soundfont, *notes, SynthesizerSampleEnd());
    ASSERT_TRUE(font);
    EXPECT_LT(font->size(), std::filesystem::file_size(soundfont) / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, CutSoundfontMusic,
    ::testing::Values(
        RenderCase{"TimGM6mb, the game's piece whole", "TimGM6mb.sf2", &GamePiece, 0},
        RenderCase{"TimGM6mb, the game's piece from where it starts", "TimGM6mb.sf2", &GamePiece,
                   MusicLoopStartMs},
        RenderCase{"TimGM6mb, many programs, banks and velocities", "TimGM6mb.sf2", &ManyPrograms,
                   0},
        RenderCase{"FluidR3, the game's piece whole", "FluidR3_GM.sf2", &GamePiece, 0},
        RenderCase{"FluidR3, the game's piece from where it starts", "FluidR3_GM.sf2", &GamePiece,
                   MusicLoopStartMs},
        RenderCase{"FluidR3, many programs, banks and velocities", "FluidR3_GM.sf2", &ManyPrograms,
                   0},
        RenderCase{"TimGM6mb, GS resets and parts", "TimGM6mb.sf2", &GsPiece, 0},
        RenderCase{"FluidR3, GS resets and parts", "FluidR3_GM.sf2", &GsPiece, 0},
        RenderCase{"FluidR3, GS resets and parts, from after the last", "FluidR3_GM.sf2", &GsPiece,
                   4200},
        RenderCase{"TimGM6mb, GS messages to device 16", "TimGM6mb.sf2", &GsPieceToItsDevice, 0},
        RenderCase{"FluidR3, GS messages to device 16", "FluidR3_GM.sf2", &GsPieceToItsDevice, 0},
        RenderCase{"TimGM6mb, XG drum channels", "TimGM6mb.sf2", &XgPiece, 0},
        RenderCase{"FluidR3, XG drum channels", "FluidR3_GM.sf2", &XgPiece, 0},
        RenderCase{"TimGM6mb, a reset later", "TimGM6mb.sf2", &ResetLater, 0},
        RenderCase{"TimGM6mb, a reset later, from after it", "TimGM6mb.sf2", &ResetLater, 2500},
        RenderCase{"FluidR3, a reset later, from after it", "FluidR3_GM.sf2", &ResetLater, 2500}),
    test::RowNameFromWhat());

} // namespace
} // namespace fifteen
