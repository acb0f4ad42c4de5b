// Feeds arbitrary bytes to the soundfont cut as a soundfont file, for
// notes of a few programs, banks and drum kits across the keys and
// velocities: it must never read outside what it was given, and a font it
// cuts must be one it can cut again, keeping the same presets, instruments
// and samples, as the cut font plays all that these notes play.
#include "game_file.h"
#include "sound/module/soundfont_cut.h"
#include "support/soundfont_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace fifteen::fuzz {
namespace {

std::vector<PlayedNote> Notes() {
    const std::pair<std::uint16_t, std::uint8_t> presets[] = {
        {0, 0}, {0, 1}, {0, 48}, {5, 48}, {DrumBank, 0}, {DrumBank, 25}};
    const std::uint8_t keys[] = {0, 36, 38, 60, 72, 127};
    const std::uint8_t velocities[] = {1, 63, 64, 127};
    std::vector<PlayedNote> notes;
    for (const auto& [bank, program] : presets)
        for (const std::uint8_t key : keys)
            for (const std::uint8_t velocity : velocities)
                notes.push_back({bank, program, key, velocity, 0});
    return notes;
}

void Check(const std::vector<std::uint8_t>& once, const std::vector<std::uint8_t>& twice) {
    for (const char* list : {"phdr", "inst", "shdr"}) {
        if (test::RecordNames(once, list) == test::RecordNames(twice, list)) continue;
        std::fprintf(stderr, "cutting the cut font again changed its %s\n", list);
        std::abort();
    }
}

} // namespace
} // namespace fifteen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fifteen;
    static const fuzz::GameFile file("font.sf2");
    static const fuzz::GameFile cut("cut.sf2");
    static const std::vector<PlayedNote> notes = fuzz::Notes();
    file.Hold(data, size);
    std::optional<std::vector<std::uint8_t>> once;
    file.Visit([&] { once = CutSoundfont("font.sf2", notes); });
    // A font that keeps no preset is no font to cut.
    if (!once || test::RecordNames(*once, "phdr").empty()) return 0;
    cut.Hold(once->data(), once->size());
    std::optional<std::vector<std::uint8_t>> twice;
    cut.Visit([&] { twice = CutSoundfont("cut.sf2", notes); });
    if (!twice) {
        std::fprintf(stderr, "the cut font cannot be cut again\n");
        std::abort();
    }
    fuzz::Check(*once, *twice);
    return 0;
}
