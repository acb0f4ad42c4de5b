// Fifteen: the sliding fifteen puzzle. The window runs the creation sequence
// while it is built; any box it raises is closed before the window shows.
#include "engine/game_state.h"
#include "error_boxes.h"
#include "first_exposure.h"
#include "main_window.h"
#include "platform_choice.h"
#include "sound/module_players.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    const std::string platform = fifteen::ChooseQtPlatform(fifteen::CurrentSession());
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", platform.c_str());
    fifteen::HoldSoundModule();
    fifteen::SoundPlayers players = fifteen::ModulePlayers();
    QApplication app(argc, argv);
    fifteen::GameState game;
    fifteen::MessageBoxes boxes;
    fifteen::TForm1 form(game, boxes, std::move(players));
    app.setWindowIcon(form.windowIcon());
    // A box raised while the window is built is no window of the game's:
    // the module waits for the window's own first picture.
    fifteen::AfterFirstExposure(form, fifteen::ReleaseSoundModule);
    form.show();
    app.exec();
    return 0;
}
