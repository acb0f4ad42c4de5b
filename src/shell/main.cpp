// Fifteen: the sliding fifteen puzzle. The window runs the creation sequence
// while it is built; any box it raises is closed before the window shows.
#include "engine/game_state.h"
#include "error_boxes.h"
#include "main_window.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fifteen::GameState game;
    fifteen::MessageBoxes boxes;
    fifteen::TForm1 form(game, boxes, fifteen::RealSoundDevices());
    app.setWindowIcon(form.windowIcon());
    form.show();
    app.exec();
    return 0;
}
