// The floor of the start-up benchmarks: the least a Qt program can do to show
// one frameless window with one picture, the board.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setPixmap(QPixmap(":/pictures/board.jpg"));
    window.show();
    return app.exec();
}
