// Fifteen: the sliding fifteen puzzle. The window runs the creation sequence
// while it is built; any box it raises is closed before the window shows.
#include "command_line.h"
#include "display_opening.h"
#include "engine/game_state.h"
#include "error_boxes.h"
#include "first_exposure.h"
#include "main_window.h"
#include "platform_choice.h"
#include "screen_reader_status.h"
#include "sound/program/module_players.h"

#include <QApplication>
#include <QIcon>
#include <iostream>
#include <malloc.h>

int main(int argc, char** argv) {
    const fifteen::CommandLine commandLine = fifteen::ReadCommandLine(argc, argv);
    if (const auto code = fifteen::Answer(commandLine, std::cout, std::cerr)) return *code;
    // Decoding a picture or an icon size takes a buffer of up to 3 MB for a
    // moment. glibc raises its mmap threshold past every such buffer freed,
    // and puts the next ones on the heap, whose freed pages stay resident:
    // a fixed threshold (its default) gives each back when it is freed.
    // Before any thread is started, so the call cannot race.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024); // NOLINT(concurrency-mt-unsafe)
    const fifteen::SessionEnvironment session = fifteen::CurrentSession();
    const std::string platform = fifteen::ChooseQtPlatform(session);
    if (!platform.empty()) qputenv("QT_QPA_PLATFORM", platform.c_str());
    fifteen::HoldSoundModule();
    fifteen::SoundPlayers players = fifteen::ModulePlayers();
    fifteen::DisplayOpening opening(fifteen::DisplaysTried(
        commandLine.platform.empty() ? qEnvironmentVariable("QT_QPA_PLATFORM").toStdString()
                                     : commandLine.platform,
        session, commandLine.display));
    const bool readerAsked = fifteen::JoinAccessibilityBus();
    QApplication app(argc, argv);
    opening.Opened();
    fifteen::GameState game;
    const fifteen::GameScreen screen; // the one under the pointer as the game starts
    fifteen::MessageBoxes boxes(screen);
    fifteen::TForm1 form(game, boxes, std::move(players), screen);
    app.setWindowIcon(form.windowIcon());
    boxes.SetOwner(&form);
    const fifteen::ScreenReaderStatus reader(
        readerAsked, [&form](bool running) { form.SetKeyboardPlay(running); });
    // A box raised while the window is built is no window of the game's:
    // the module waits for the window's own first picture.
    fifteen::AfterFirstExposure(form, fifteen::ReleaseSoundModule);
    form.show();
    app.exec();
    return 0;
}
