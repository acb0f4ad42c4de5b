// The real music player behind the real window, on Qt's offscreen platform:
// music that cannot be played is reported in its box, and then the dealt
// board plays without it, to a win and to Esc.
#include "engine/board.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "recording_boxes.h"
#include "row_name.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "shell/main_window.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/scratch_audio.h"
#include "support/soundfont_file.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace fifteen {
namespace {

int TileInSlot(TForm1& window, int slot) {
    for (int k = 1; k <= TileCount; ++k)
        if (SlotOfPosition(window.ImageP(k).Left(), window.ImageP(k).Top()) == slot) return k;
    return 0;
}

void Type(TForm1& window, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), {});
}

void Click(TForm1& window, const QWidget& picture) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, picture.geometry().center());
}

// Where the music's player looks for its soundfonts.
enum class Soundfonts {
    System, // where the system keeps them
    None,   // an empty folder
    Broken, // a folder whose first one does not load
    Silent, // a folder whose first one has no instrument the piece plays
};

struct FailureCase {
    const char* what;
    bool musicFile;
    Soundfonts soundfonts;
    // The box's text, given the soundfonts the player looks for.
    std::function<std::string(const std::vector<std::string>&)> box;
    // The fault is the synthesizer's alone: it shows after the window.
    bool late = false;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.what;
}

class MusicThatCannotPlay : public testing::TestWithParam<FailureCase> {};

TEST_P(MusicThatCannotPlay, IsReportedAndTheDealtBoardPlaysOn) {
    const FailureCase& c = GetParam();
    test::ScratchAudio scratch(false);
    test::ScratchDir fontFolder;
    const auto soundfonts = c.soundfonts == Soundfonts::System
                                ? DefaultSoundfonts()
                                : DefaultSoundfonts(fontFolder.Path());
    // A soundfont that looks like one to the open, but does not load.
    if (c.soundfonts == Soundfonts::Broken)
        std::ofstream(soundfonts[0], std::ios::binary)
            << std::string("RIFF\x08\0\0\0sfbk\0\0\0\0", 16);
    // Only variation banks: the synthesizer finds no preset for the piece.
    // Its silence shows once a whole pass is rendered, so the piece is a
    // short one of the test's own.
    if (c.soundfonts == Soundfonts::Silent) {
        test::Soundfont font = test::ExampleSoundfont();
        for (auto& preset : font.presets)
            preset.bank = 1;
        fontFolder.Write(soundfonts[0], test::SoundfontFile(font));
    }
    const std::filesystem::path data(FIFTEEN_DATA_DIR);
    std::ofstream(SettingsFileName) << "[sound]\ntrue\n[music]\ntrue\n";
    std::filesystem::copy_file(data / MoveTableName, MoveTableName);
    if (c.soundfonts == Soundfonts::Silent) {
        scratch.Write(MusicFile, test::SimplePiece({{0.0, 0.3}}, 0.4));
    } else if (c.musicFile) {
        std::filesystem::copy_file(data / MusicFile, MusicFile);
    }

    GameState game;
    test::RecordingBoxes boxes;
    test::EventLog played;
    std::optional<TForm1> window;
    window.emplace(game, boxes,
                   SoundPlayers{std::make_unique<test::InPlaceMusic>(soundfonts),
                                std::make_unique<test::FakeCues>(played)});
    EXPECT_EQ(boxes.shown.size(), c.late ? 0U : 1U) << "boxes when the window is created";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 5000));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{c.box(soundfonts)});
    ASSERT_TRUE(game.MoveTableFile.IsOpen());
    EXPECT_EQ(game.EmptySlot, 16);

    // A tile beside the gap slides into it.
    Click(*window, window->ImageFon2());
    const int beside = TileInSlot(*window, 12);
    ASSERT_NE(beside, 0) << "the board is dealt";
    Click(*window, window->ImageP(beside));
    EXPECT_EQ(window->ImageP(beside).pos(), QPoint(LeftOfSlot(16), TopOfSlot(16)));
    EXPECT_EQ(played, test::EventLog{"cue Move"});

    // From the laid-out board, tile 12 down and up again wins.
    Type(*window, "gamester");
    QTest::sendKeyEvent(QTest::Click, &*window, Qt::Key_Return, "\r", {});
    Click(*window, window->ImageP(12));
    Click(*window, window->ImageP(12));
    EXPECT_TRUE(window->ImageWin().Visible());

    // Esc ends the event loop as the game's own would end, with no box.
    QTimer::singleShot(0, &*window, [&] {
        QTest::sendKeyEvent(QTest::Click, &*window, Qt::Key_Escape, "\x1b", {});
    });
    QTimer::singleShot(10000, &*window, [] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(game.MoveTableFile.IsOpen());
    EXPECT_EQ(boxes.shown.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MusicThatCannotPlay,
    testing::Values(
        FailureCase{"g_3.mid missing", false, Soundfonts::System,
                    [](const std::vector<std::string>&) -> std::string {
                        return "Cannot open the music file g_3.mid: the file does not exist.";
                    }},
        FailureCase{"no soundfont found", true, Soundfonts::None,
                    [](const std::vector<std::string>& nowhere) {
                        return "No General MIDI soundfont is installed (looked for " + nowhere[0] +
                               ", " + nowhere[1] + ", " + nowhere[2] + ")";
                    }},
        FailureCase{"soundfont that does not load", true, Soundfonts::Broken,
                    [](const std::vector<std::string>& broken) {
                        return "Cannot open the music file g_3.mid: the soundfont " + broken[0] +
                               " cannot be loaded.";
                    },
                    true},
        FailureCase{"soundfont that plays no sound of the piece", true, Soundfonts::Silent,
                    [](const std::vector<std::string>& silent) {
                        return "Cannot open the music file g_3.mid: it plays no sound with the "
                               "soundfont " +
                               silent[0] + ".";
                    },
                    true}),
    test::RowNameFromWhat());

} // namespace
} // namespace fifteen
