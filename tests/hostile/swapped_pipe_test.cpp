// A game file whose name turns into a named pipe and back while the game
// reads it, as a player's script or another program could make it: every
// read returns, whatever the name was when it looked and when it opened.
// A reader that checked the name and then opened it again would be caught
// in the pipe's open within a few reads.
#include "engine/move_table.h"
#include "pipe_swap.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "settings/settings.h"
#include "sound/module/piece_soundfont.h"
#include "sound/module/wave_cues.h"
#include "sound/program/music_checks.h"
#include "sound/program/players.h"
#include "support/fixtures.h"
#include "support/scratch_audio.h"
#include "support/soundfont_file.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace fifteen::test {
namespace {

// A reader that opens the name twice is caught within a dozen reads.
constexpr int Reads = 100;
const char* const Soundfont = "font.sf2";
// As much of a soundfont as its check reads.
const std::string SoundfontHead("RIFF\4\0\0\0sfbk", 12);

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

struct ReaderCase {
    const char* what;
    const char* name;
    std::function<std::string()> file;     // what the name holds when it is a file
    std::function<void(const char*)> read; // one read of the name, in the game's way
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.what;
}

// As the synthesizer loads a font it cannot cut: the whole file, its samples
// read as the presets select them.
void LoadWholeFont(const char* soundfont) {
    fluid_settings_t* settings = NewMusicSettings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    LoadWholeSoundfont(synth, settings, soundfont);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

void CheckTheMusic(const char* music, const char* soundfont) {
    try {
        CheckMusic(music, {soundfont});
    } catch (const EMCIDeviceError&) {
        // The pipe's turn: no music, as with any file that is no piece.
    }
}

std::string ShortPiece() {
    return Text(SimplePiece({{0.0, 0.5}}, 0.6));
}

std::vector<ReaderCase> ReaderCases() {
    return {
        {"a cue", MoveCueFile, [] { return Text(WaveFile(Tone(440, 0.01))); },
         [](const char*) { WaveCues().Play(Cue::Move); }},
        {"the soundfont", Soundfont, [] { return SoundfontHead; },
         [](const char* name) { CheckTheMusic(MusicFile, name); }},
        {"the soundfont, loaded whole", Soundfont,
         [] { return Text(SoundfontFile(ExampleSoundfont())); }, LoadWholeFont},
        {"the music", MusicFile, ShortPiece,
         [](const char* name) { CheckTheMusic(name, Soundfont); }},
        {"the move table", MoveTableName, [] { return std::string("16 12 3\n"); },
         [](const char*) {
             GameState game;
             std::int32_t gap = 16;
             std::int32_t tile = 12;
             try {
                 OpenMoveTable(game);
                 LookUpMove(game, gap, tile);
             } catch (const EInOutError&) {
                 // The pipe's turn: the box of a table that cannot be opened.
             }
         }},
        {"the settings", SettingsFileName,
         [] { return std::string("[sound]\ntrue\n[music]\nfalse\n"); },
         [](const char*) {
             GameState game;
             try {
                 ReadSettings(game);
             } catch (const EInOutError&) {
                 // The pipe's turn: the settings' box.
             }
         }},
    };
}

class SwappedPipe : public testing::TestWithParam<ReaderCase> {};

TEST_P(SwappedPipe, NoReadWaitsForAWriter) {
    const ReaderCase& c = GetParam();
    ScratchAudio scratch(false);
    // The other files the reads take, in place and left alone.
    scratch.Write(MusicFile, SimplePiece({{0.0, 0.5}}, 0.6));
    scratch.Write(Soundfont, SoundfontHead);
    PipeSwap swap(scratch.Path() / c.name, c.file());
    // As many reads as the pipe has had turns, at the least.
    int reads = 0;
    for (; (reads < Reads || swap.PipeTurns() < Reads) && !swap.Stuck(); ++reads) {
        c.read(c.name);
        swap.Finished();
    }
    swap.Stop();
    EXPECT_FALSE(swap.Stuck()) << "read " << reads + 1 << " waited in the open of a pipe";
}

INSTANTIATE_TEST_SUITE_P(Files, SwappedPipe, testing::ValuesIn(ReaderCases()), RowNameFromWhat());

} // namespace
} // namespace fifteen::test
