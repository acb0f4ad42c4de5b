// The synthesizer's heap while it plays the game's piece (or the piece
// named by --piece FILE): with the whole soundfont, loaded by name with its samples loaded as
// presets select them (as the game did before it cut the font), against the font cut down to the
// piece and loaded from memory. For each soundfont named on the command line that is installed, one
// line:
//   soundfont=NAME file_kb= cut_kb= cut_ms= whole_load_kb= cut_load_kb=
//   whole_heap_kb= cut_heap_kb=
// The heap is what the allocator hands out (mallinfo2), counted from the
// synthesizer made: once its soundfont is loaded (load), and two seconds
// into the game's first pass (heap).
#include "sound/module/piece_soundfont.h"
#include "sound/module/played_notes.h"
#include "sound/module/soundfont_cut.h"
#include "sound/program/midi_timing.h"
#include "sound/program/sound_files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string_view>
#include <vector>

namespace {

using namespace fifteen;

std::size_t HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Heap {
    std::size_t loaded = 0;
    std::size_t playing = 0;
};

// The heap the synthesizer holds once its soundfont is loaded one way or
// the other, and once it has played two seconds of the piece from where
// the game starts it.
Heap SynthHeap(const std::string& soundfont, const std::vector<std::uint8_t>& midi, bool cut) {
    malloc_trim(0);
    fluid_settings_t* settings = NewMusicSettings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    const std::size_t before = HeapBytes();
    const SoundfontLoad load = cut ? LoadPieceSoundfont(synth, settings, midi, soundfont)
                                   : LoadWholeSoundfont(synth, settings, soundfont);
    Heap heap;
    if (load == (cut ? SoundfontLoad::Cut : SoundfontLoad::Whole)) {
        heap.loaded = HeapBytes() - before;
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, midi.data(), midi.size());
        fluid_player_play(player);
        std::vector<std::int16_t> block(2 * 1024);
        fluid_synth_write_s16(synth, 64, block.data(), 0, 2, block.data(), 1, 2);
        fluid_player_seek(player,
                          static_cast<int>(MidiTiming::Parse(midi)->TickAt(MusicLoopStartMs)));
        for (int i = 0; i < 2 * 44100 / 1024; ++i)
            fluid_synth_write_s16(synth, 1024, block.data(), 0, 2, block.data(), 1, 2);
        heap.playing = HeapBytes() - before;
        delete_fluid_player(player);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return heap;
}

} // namespace

int main(int argc, char** argv) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    int first = 1;
    std::string piece = std::string(FIFTEEN_DATA_DIR) + "/" + MusicFile;
    if (argc > 2 && std::string_view(argv[1]) == "--piece") {
        piece = argv[2];
        first = 3;
    }
    std::ifstream file(piece, std::ios::binary);
    const std::vector<std::uint8_t> midi{std::istreambuf_iterator<char>(file), {}};
    const auto notes = ScanPlayedNotes(midi);
    if (!notes) {
        std::printf("piece=%s no font is cut for it\n",
                    std::filesystem::path(piece).stem().c_str());
        return 0;
    }
    for (int i = first; i < argc; ++i) {
        const std::string soundfont = argv[i];
        if (!std::filesystem::exists(soundfont)) continue;
        const auto start = std::chrono::steady_clock::now();
        const auto cut = CutSoundfont(soundfont, *notes);
        const std::chrono::duration<double, std::milli> cutTime =
            std::chrono::steady_clock::now() - start;
        if (!cut) {
            std::printf("soundfont=%s cannot be cut\n",
                        std::filesystem::path(soundfont).stem().c_str());
            continue;
        }
        const Heap whole = SynthHeap(soundfont, midi, false);
        const Heap cutFont = SynthHeap(soundfont, midi, true);
        std::printf("soundfont=%s file_kb=%ju cut_kb=%zu cut_ms=%.1f whole_load_kb=%zu "
                    "cut_load_kb=%zu whole_heap_kb=%zu cut_heap_kb=%zu\n",
                    std::filesystem::path(soundfont).stem().c_str(),
                    std::filesystem::file_size(soundfont) / 1024, cut->size() / 1024,
                    cutTime.count(), whole.loaded / 1024, cutFont.loaded / 1024,
                    whole.playing / 1024, cutFont.playing / 1024);
    }
    return 0;
}
