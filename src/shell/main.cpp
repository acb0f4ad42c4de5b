// Fifteen: the sliding fifteen puzzle. The window runs the creation sequence
// while it is built; any box it raises is closed before the window shows.
#include "engine/game_state.h"
#include "error_boxes.h"
#include "main_window.h"
#include "platform_choice.h"
#include "settings/settings.h"
#include "sound/module_players.h"

#include <QApplication>
#include <QIcon>

namespace {

// Whether "User.ini" asks for music, read without a word to the player: the
// window reads the file again, and reports what is wrong with it, when it is
// created. Knowing early lets the music's slow start run beside Qt's.
bool SettingsAskForMusic() {
    fifteen::GameState scratch;
    try {
        fifteen::ReadSettings(scratch);
    } catch (const std::exception&) {
        return false;
    }
    return scratch.MusicOn;
}

} // namespace

int main(int argc, char** argv) {
    const std::string platform = fifteen::ChooseQtPlatform(fifteen::CurrentSession());
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", platform.c_str());
    fifteen::SoundPlayers players = fifteen::ModulePlayers(SettingsAskForMusic());
    QApplication app(argc, argv);
    fifteen::GameState game;
    fifteen::MessageBoxes boxes;
    fifteen::TForm1 form(game, boxes, std::move(players));
    app.setWindowIcon(form.windowIcon());
    form.show();
    app.exec();
    return 0;
}
