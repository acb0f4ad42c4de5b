// The watch for a window's own first exposure, alone and as the program uses
// it: with a settings box shown while the window is built, the sound module
// still loads only once the window itself is on the screen.
#include "engine/game_state.h"
#include "engine/move_table.h"
#include "scratch_dir.h"
#include "settings/settings.h"
#include "shell/error_boxes.h"
#include "shell/first_exposure.h"
#include "shell/main_window.h"
#include "sound/program/module_players.h"
#include "sound/program/sound_files.h"
#include "sound/program/sound_module.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fifteen {
namespace {

bool SoundModuleMapped() {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
    return text.find(SoundModuleFile) != std::string::npos;
}

// Closes every message box once it has been painted, as a player who has
// read it would.
class BoxReader final : public QObject {
  public:
    BoxReader() { qApp->installEventFilter(this); }
    ~BoxReader() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* box = qobject_cast<QMessageBox*>(watched);
            box && event->type() == QEvent::Paint) {
            ++paints;
            QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
        }
        return false;
    }

    int paints = 0;
};

TEST(FirstExposure, IsTheWindowsOwnAndComesOnce) {
    QWidget window;
    QWidget other;
    int runs = 0;
    bool exposedWhenRun = false;
    AfterFirstExposure(window, [&] {
        ++runs;
        exposedWhenRun = window.windowHandle() && window.windowHandle()->isExposed();
    });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "another window's exposure or paint counted";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs != 0; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(exposedWhenRun);

    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(SoundModule, LoadsAfterTheWindowIsUpThoughASettingsBoxCameFirst) {
    ASSERT_FALSE(SoundModuleMapped());
    test::ScratchDir scratch;
    test::WorkingDirectory inScratch(scratch.Path());
    const std::filesystem::path data(FIFTEEN_DATA_DIR);
    scratch.Write(SettingsFileName, "[bad]\n[music]\ntrue\n");
    scratch.CopyIn(data / MoveTableName);
    scratch.CopyIn(data / MusicFile);

    // As the program starts: the module held from before Qt, the window
    // built (its creation raises the settings box and opens the music), and
    // the release tied to the window's first exposure.
    HoldSoundModule();
    GameState game;
    MessageBoxes boxes;
    BoxReader reader;
    TForm1 form(game, boxes, ModulePlayers(FIFTEEN_SOUND_MODULE_DIR));
    ASSERT_TRUE(game.SettingsError);
    ASSERT_TRUE(game.MusicOn);
    EXPECT_GE(reader.paints, 1) << "the settings box was never drawn";
    bool mappedAtRelease = true;
    bool exposedAtRelease = false;
    AfterFirstExposure(form, [&] {
        mappedAtRelease = SoundModuleMapped();
        exposedAtRelease = form.windowHandle() && form.windowHandle()->isExposed();
        ReleaseSoundModule();
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(SoundModuleMapped()) << "loaded before the window was shown";

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([] { return SoundModuleMapped(); }, 10000));
    EXPECT_FALSE(mappedAtRelease);
    EXPECT_TRUE(exposedAtRelease);
}

} // namespace
} // namespace fifteen
