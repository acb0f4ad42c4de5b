// The real music player behind the real window, on Qt's offscreen platform:
// music that cannot be played is reported in its box, and then the dealt
// board plays without it, to a win and to Esc.
#include "engine/board.h"
#include "engine/move_table.h"
#include "fake_players.h"
#include "recording_boxes.h"
#include "settings/settings.h"
#include "shell/main_window.h"
#include "sound/sound.h"
#include "support/scratch_audio.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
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

TEST(MusicThatCannotPlay, IsReportedAndTheDealtBoardPlaysOn) {
    struct Case {
        const char* what;
        bool musicFile;
        // The folder of the soundfonts to look for: the system's when empty.
        std::filesystem::path soundfonts;
        std::string box;
        // The fault is the synthesizer's alone: it shows after the window.
        bool late = false;
    };
    test::ScratchAudio emptyFolder(false);
    const auto nowhere = DefaultSoundfonts(emptyFolder.Dir());
    // A soundfont that looks like one to the open, but does not load.
    test::ScratchAudio brokenFolder(false);
    const std::string broken = DefaultSoundfonts(brokenFolder.Dir())[0];
    std::ofstream(broken, std::ios::binary) << std::string("RIFF\x08\0\0\0sfbk\0\0\0\0", 16);
    const Case cases[] = {
        {"g_3.mid missing",
         false,
         {},
         "Cannot open the music file g_3.mid: the file does not exist."},
        {"no soundfont found", true, emptyFolder.Dir(),
         "No General MIDI soundfont is installed (looked for " + nowhere[0] + ", " + nowhere[1] +
             ", " + nowhere[2] + ")"},
        {"soundfont that does not load", true, brokenFolder.Dir(),
         "Cannot open the music file g_3.mid: the soundfont " + broken + " cannot be loaded.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchAudio scratch(false);
        const std::filesystem::path data(FIFTEEN_DATA_DIR);
        std::ofstream(SettingsFileName) << "[sound]\ntrue\n[music]\ntrue\n";
        std::filesystem::copy_file(data / MoveTableName, MoveTableName);
        if (c.musicFile) std::filesystem::copy_file(data / MusicFile, MusicFile);

        GameState game;
        test::RecordingBoxes boxes;
        test::EventLog played;
        std::optional<TForm1> window;
        window.emplace(game, boxes,
                       SoundPlayers{std::make_unique<MediaPlayer>(
                                        c.soundfonts.empty() ? DefaultSoundfonts()
                                                             : DefaultSoundfonts(c.soundfonts)),
                                    std::make_unique<test::FakeCues>(played)});
        EXPECT_EQ(boxes.shown.size(), c.late ? 0U : 1U) << "boxes when the window is created";
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 5000));
        EXPECT_EQ(boxes.shown, std::vector<std::string>{c.box});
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
}

} // namespace
} // namespace fifteen
