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
#include <malloc.h>

int main(int argc, char** argv) {
    // Decoding a picture or an icon size takes a buffer of up to 3 MB for a
    // moment. glibc raises its mmap threshold past every such buffer freed,
    // and puts the next ones on the heap, whose freed pages stay resident:
    // a fixed threshold (its default) gives each back when it is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
