// A "g_3.mid" of a gigabyte, all zeros or behind a valid MIDI header: the
// game's music player refuses it from its size, at once, without reading it
// into memory, with the device error the window shows in its box.
#include "hostile_file.h"
#include "row_name.h"
#include "scratch_dir.h"
#include "sound/program/module_players.h"
#include "sound/program/sound_files.h"
#include "support/fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fifteen::test {
namespace {

constexpr std::uintmax_t Gigabyte = std::uintmax_t{1} << 30;

struct HugeFile {
    const char* what;
    // What the file begins with before the hole that makes up its size.
    std::vector<std::uint8_t> head;
};

void PrintTo(const HugeFile& row, std::ostream* out) {
    *out << row.what;
}

class HugeMusicFile : public ::testing::TestWithParam<HugeFile> {};

TEST_P(HugeMusicFile, IsRefusedAtOnceWithoutBeingRead) {
    ScratchWorkingDir folder;
    folder.Write(MusicFile, GetParam().head);
    std::filesystem::resize_file(MusicFile, Gigabyte);
    // The program's own player, as the window opens it; the module is never
    // needed, as the file is refused before anything starts.
    SoundPlayers players = ModulePlayers(folder.Path(), DefaultSoundfonts(folder.Path()));
    std::string error;
    const std::int64_t rise = PeakRiseKiB([&] {
        try {
            players.music->Open(MusicFile);
        } catch (const EMCIDeviceError& e) {
            error = e.what();
        }
    });
    EXPECT_EQ(error, std::string("Cannot open the music file ") + MusicFile +
                         ": it is too large for a piece of music (over 16 MB)");
    // A generous bound: reading the file would cost its gigabyte.
    EXPECT_LT(rise, 16 * 1024) << "KiB of resident memory";
}

INSTANTIATE_TEST_SUITE_P(Files, HugeMusicFile,
                         ::testing::Values(HugeFile{"zeros", {}},
                                           HugeFile{"a valid header, then zeros",
                                                    {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1,
                                                     0xE0}}),
                         RowNameFromWhat{});

} // namespace
} // namespace fifteen::test
