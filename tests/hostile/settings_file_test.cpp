// A hostile "User.ini": what the game shows for a settings file that is
// missing, unreadable, garbage or huge: an error box, or the switches and
// the settings error that brings up the message box, and never a crash.
#include "hostile_file.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "unprivileged.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fifteen::test {
namespace {

// What the player sees of the settings step: the error box's message, or
// the two switches and whether the settings message box comes up.
struct Shown {
    std::string error;
    bool soundOn = false;
    bool musicOn = false;
    bool settingsBox = false;

    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    if (!shown.error.empty()) out << "error \"" << shown.error << "\" ";
    return out << "sound " << shown.soundOn << " music " << shown.musicOn << " settings box "
               << shown.settingsBox;
}

Shown ReadTheSettings() {
    GameState game;
    Shown shown;
    try {
        ReadSettings(game);
    } catch (const EInOutError& error) {
        shown.error = error.what();
    }
    shown.soundOn = game.SoundOn;
    shown.musicOn = game.MusicOn;
    shown.settingsBox = game.SettingsError;
    return shown;
}

const Shown Malformed{"", false, false, true};

class HostileSettings : public testing::Test {
  protected:
    ScratchWorkingDir dir;
};

struct SettingsCase {
    const char* what;
    Spoil spoil;
    Shown shown;
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.what;
}

class HostileSettingsFile : public HostileSettings,
                            public testing::WithParamInterface<SettingsCase> {};

TEST_P(HostileSettingsFile, IsReadByTheRulesWithoutACrash) {
    GetParam().spoil(dir, SettingsFileName);
    EXPECT_EQ(ReadTheSettings(), GetParam().shown);
}

const std::string Megabytes(4 << 20, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSettingsFile,
    testing::Values(
        SettingsCase{"missing", LeaveMissing, {"File not found", false, false, false}},
        SettingsCase{
            "a directory of that name", MakeDirectory, {"I/O error 21", false, false, false}},
        SettingsCase{"empty", Holding(""), Malformed},
        SettingsCase{"only blanks", Holding(" \t\n \r\n\n\n"), Malformed},
        SettingsCase{"NUL bytes in the lines",
                     Holding(std::string("[sound]\0\ntrue\n[music]\ntrue\0\n", 27)), Malformed},
        SettingsCase{"binary garbage", Holding("\x7f\x80\xfe\xff\x01\x02\x1a\n\x9b\n"), Malformed},
        SettingsCase{"a header line of 4 MB",
                     Holding("[sound]" + Megabytes + "\n[music]\ntrue\n"),
                     {"", false, true, true}},
        SettingsCase{"a value line of 4 MB",
                     Holding("[sound]\ntrue" + Megabytes + "\n[music]\ntrue\n"),
                     {"", false, true, false}},
        SettingsCase{"good lines behind a line of 4 MB",
                     Holding(Megabytes + "\n[music]\ntrue\n[sound]\ntrue\n"),
                     {"", false, true, true}},
        SettingsCase{"a number of 1,000 digits",
                     Holding("[sound]\n" + std::string(1000, '1') + "\n[music]\ntrue\n"),
                     {"", false, true, false}}),
    RowNameFromWhat());

TEST_F(HostileSettings, AnUnreadableFileIsAccessDeniedForAPlayerWithoutRoot) {
    dir.Write(SettingsFileName, "[sound]\ntrue\n[music]\ntrue\n");
    chmod(SettingsFileName, 0);
    const Shown denied{"File access denied", false, false, false};
    EXPECT_EQ(RunUnprivileged([&] { return ReadTheSettings() == denied ? 1 : 2; }), 1);
}

TEST_F(HostileSettings, A200MegabyteFileIsReadInBoundedMemory) {
    // One line of 200 MB of NUL bytes, then a good music section.
    WriteSparse(SettingsFileName, 200ULL << 20, "\n[music]\ntrue\n");
    Shown shown;
    const std::int64_t rise = PeakRiseKiB([&] { shown = ReadTheSettings(); });
    EXPECT_EQ(shown, (Shown{"", false, true, true}));
    EXPECT_LT(rise, 4 * 1024) << "KiB above the resident memory before the read";
}

} // namespace
} // namespace fifteen::test
