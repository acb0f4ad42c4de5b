// Fifteen: the sliding fifteen puzzle. The window runs the creation sequence
// while it is built; any box it raises is closed before the window shows.
#include "command_line.h"
#include "display_opening.h"
#include "engine/game_state.h"
#include "error_boxes.h"
#include "main_window.h"
#include "platform_choice.h"
#include "sound/module_players.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <iostream>

namespace {

// Lets the sound module load once the first paint of the window is done:
// the release is queued behind the paint and its flush to the screen.
class FirstPaint final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(
                qApp, [] { fifteen::ReleaseSoundModule(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    const fifteen::CommandLine commandLine = fifteen::ReadCommandLine(argc, argv);
    if (const auto code = fifteen::Answer(commandLine, std::cout, std::cerr)) return *code;
    const fifteen::SessionEnvironment session = fifteen::CurrentSession();
    const std::string platform = fifteen::ChooseQtPlatform(session);
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", platform.c_str());
    fifteen::HoldSoundModule();
    fifteen::SoundPlayers players = fifteen::ModulePlayers();
    fifteen::DisplayOpening opening(fifteen::DisplaysTried(
        commandLine.platform.empty() ? qEnvironmentVariable("QT_QPA_PLATFORM").toStdString()
                                     : commandLine.platform,
        session, commandLine.display));
    QApplication app(argc, argv);
    opening.Opened();
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    fifteen::GameState game;
    const fifteen::GameScreen screen; // the one under the pointer as the game starts
    fifteen::MessageBoxes boxes(screen);
    fifteen::TForm1 form(game, boxes, std::move(players), screen);
    app.setWindowIcon(form.windowIcon());
    form.show();
    app.exec();
    return 0;
}
