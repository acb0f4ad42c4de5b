#include "runtime/io_error.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fifteen {
namespace {

// Counts its showings and notes whether "User.ini" was still open then.
class RecordingBox final : public SettingsErrorBox {
  public:
    void Show() override {
        ++shown;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            if (std::filesystem::read_symlink(fd.path(), ignored).filename() == SettingsFileName) {
                fileOpenWhileShown = true;
            }
        }
    }
    int shown = 0;
    bool fileOpenWhileShown = false;
};

class Settings : public testing::Test {
  protected:
    test::ScratchDir dir;
    test::WorkingDirectory cwd{dir.Path()};
    GameState game;
    RecordingBox box;
};

TEST_F(Settings, ReadsTheFourLinesAsTheGameExpectsThem) {
    const struct {
        const char* what;
        std::string content;
        bool soundOn, musicOn, box;
    } cases[] = {
        {"both on", "[sound]\ntrue\n[music]\ntrue\n", true, true, false},
        {"CR LF line ends", "[sound]\r\ntrue\r\n[music]\r\ntrue\r\n", true, true, false},
        {"sound off", "[sound]\nfalse\n[music]\ntrue", false, true, false},
        {"no music value", "[sound]\ntrue\n[music]", true, false, false},
        {"no music section", "[sound]\ntrue\n", true, false, true},
        {"sections swapped", "[music]\ntrue\n[sound]\ntrue\n", false, false, true},
        {"a bad first line", "hello\n[music]\ntrue\n[sound]\ntrue\n", false, true, true},
        {"empty file", "", false, false, true},
        {"header case differs", "[Sound]\ntrue\n[music]\ntrue\n", false, false, true},
        {"a byte-order mark", "\xEF\xBB\xBF[sound]\ntrue\n[music]\ntrue\n", false, false, true},
        {"CR alone ends no line", "[sound]\rtrue\r[music]\rtrue\r", false, false, true},
        {"values other than true", "[sound]\nTrue\n[music]\ntrue \n", false, false, false},
        {"a blank before the value", "[sound]\n true\n[music]\n1\n", false, false, false},
        {"Ctrl-Z is text", "[sound]\ntrue\x1a\n[music]\ntrue\n", false, true, false},
        {"lines after the fourth", "[sound]\ntrue\n[music]\ntrue\n[sound]\nfalse\n\x01\xff", true,
         true, false},
        {"an over-long header", "[sound]" + std::string(1 << 20, 'x') + "\n[music]\ntrue\n", false,
         true, true},
    };
    for (const auto& c : cases) {
        dir.Write(SettingsFileName, c.content);
        GameState fresh;
        RecordingBox shown;
        ReadSettings(fresh, shown);
        EXPECT_EQ(fresh.SoundOn, c.soundOn) << c.what;
        EXPECT_EQ(fresh.MusicOn, c.musicOn) << c.what;
        EXPECT_EQ(fresh.SettingsError, c.box) << c.what;
        EXPECT_EQ(shown.shown, c.box ? 1 : 0) << c.what;
        EXPECT_FALSE(shown.fileOpenWhileShown) << c.what;
    }
}

TEST_F(Settings, AMismatchKeepsTheSwitchItsSectionWouldHaveSet) {
    game.SoundOn = true;
    game.MusicOn = true;
    dir.Write(SettingsFileName, "[SOUND]\n[MUSIC]\n");
    ReadSettings(game, box);
    EXPECT_TRUE(game.SoundOn);
    EXPECT_TRUE(game.MusicOn);
    EXPECT_EQ(box.shown, 1);
}

TEST_F(Settings, AFileThatCannotBeOpenedRaisesAndTouchesNothing) {
    const auto code = [this] {
        try {
            ReadSettings(game, box);
        } catch (const EInOutError& error) {
            const bool touched = game.SoundOn || game.MusicOn || game.SettingsError || box.shown;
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
    const auto before = std::filesystem::last_write_time(path);
    ReadSettings(game, box);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(std::filesystem::file_size(path), content.size());
}

} // namespace
} // namespace fifteen
