#include "open_files.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fifteen {
namespace {

class Settings : public testing::Test {
  protected:
    // The tests pass the bare file name to chmod and ReadSettings, so this directory has to be the
    // working directory while they run.
    test::ScratchWorkingDir dir;
    GameState game;
};

struct SettingsCase {
    const char* what;
    std::string content;
    bool soundOn, musicOn, settingsError;
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.what;
}

class SettingsLines : public Settings, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsLines, AreReadAsTheGameExpectsThem) {
    const SettingsCase& c = GetParam();
    dir.Write(SettingsFileName, c.content);
    ReadSettings(game);
    EXPECT_EQ(game.SoundOn, c.soundOn);
    EXPECT_EQ(game.MusicOn, c.musicOn);
    EXPECT_EQ(game.SettingsError, c.settingsError);
    EXPECT_FALSE(test::HoldsOpen(SettingsFileName));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLines,
    testing::Values(
        SettingsCase{"both on", "[sound]\ntrue\n[music]\ntrue\n", true, true, false},
        SettingsCase{"CR LF line ends", "[sound]\r\ntrue\r\n[music]\r\ntrue\r\n", true, true,
                     false},
        SettingsCase{"sound off", "[sound]\nfalse\n[music]\ntrue", false, true, false},
        SettingsCase{"no music value", "[sound]\ntrue\n[music]", true, false, false},
        SettingsCase{"no music section", "[sound]\ntrue\n", true, false, true},
        SettingsCase{"sections swapped", "[music]\ntrue\n[sound]\ntrue\n", false, false, true},
        SettingsCase{"a bad first line", "hello\n[music]\ntrue\n[sound]\ntrue\n", false, true,
                     true},
        SettingsCase{"empty file", "", false, false, true},
        SettingsCase{"header case differs", "[Sound]\ntrue\n[music]\ntrue\n", false, false, true},
        SettingsCase{"a byte-order mark", "\xEF\xBB\xBF[sound]\ntrue\n[music]\ntrue\n", false,
                     false, true},
        SettingsCase{"CR alone ends no line", "[sound]\rtrue\r[music]\rtrue\r", false, false, true},
        SettingsCase{"values other than true", "[sound]\nTrue\n[music]\ntrue \n", false, false,
                     false},
        SettingsCase{"a blank before the value", "[sound]\n true\n[music]\n1\n", false, false,
                     false},
        SettingsCase{"Ctrl-Z is text", "[sound]\ntrue\x1a\n[music]\ntrue\n", false, true, false},
        SettingsCase{"lines after the fourth",
                     "[sound]\ntrue\n[music]\ntrue\n[sound]\nfalse\n\x01\xff", true, true, false},
        SettingsCase{"an over-long header",
                     "[sound]" + std::string(1 << 20, 'x') + "\n[music]\ntrue\n", false, true,
                     true}),
    test::RowNameFromWhat());

// Both switches start on because off is also what a fresh state holds, and a reader that cleared
// them would go unnoticed.
TEST_F(Settings, AMismatchKeepsTheSwitchItsSectionWouldHaveSet) {
    game.SoundOn = true;
    game.MusicOn = true;
    dir.Write(SettingsFileName, "[SOUND]\n[MUSIC]\n");
    ReadSettings(game);
    EXPECT_TRUE(game.SoundOn);
    EXPECT_TRUE(game.MusicOn);
    EXPECT_TRUE(game.SettingsError);
}

TEST_F(Settings, AFileThatCannotBeOpenedRaisesAndTouchesNothing) {
    const auto code = [this] {
        try {
            ReadSettings(game);
        } catch (const EInOutError& error) {
            const bool touched = game.SoundOn || game.MusicOn || game.SettingsError;
            // Adding 100 packs the state check into the one number that the unprivileged run hands
            // back: a missing file gives 2, or 102 if a switch or the flag had changed.
            return error.Code() + (touched ? 100 : 0);
        }
        return 0;
    };
    EXPECT_EQ(code(), io_code::FileNotFound);

    dir.Write(SettingsFileName, "[sound]\ntrue\n[music]\ntrue\n");
    chmod(SettingsFileName, 0);
    EXPECT_EQ(test::RunUnprivileged(code), io_code::AccessDenied);
}

TEST_F(Settings, TheFileIsNeverWritten) {
    const std::string content = "[sound]\ntrue\n[music]\nfalse\n";
    const auto path = dir.Write(SettingsFileName, content);
    chmod(path.c_str(), 0444);
    // Root can write despite the read-only mode, so the time and the size are compared as well.
    const auto before = std::filesystem::last_write_time(path);
    ReadSettings(game);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(std::filesystem::file_size(path), content.size());
}

} // namespace
} // namespace fifteen
