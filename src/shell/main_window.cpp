#include "main_window.h"

#include "app_title.h"
#include "engine/deal.h"
#include "engine/move_table.h"
#include "engine/tile_moves.h"
#include "guard.h"
#include "keyboard.h"
#include "sound/sound.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

// The pictures are compiled into the shell's static library, whose resources
// the linker keeps only when something names them.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace fifteen {

namespace {

// Tiles in the order they are created, which is their stacking order.
constexpr std::array<int, TileCount> TileLayers{1, 2, 3, 4, 13, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15};

// Before the first deal the tiles stand in home order on an 87-pixel pitch
// from (17, 15), overlapping their neighbours by 8 pixels.
constexpr int DesignPitch = 87;
constexpr int DesignLeft = 17;
constexpr int DesignTop = 15;

QString PictureResource(const QString& name) {
    return ":/pictures/" + name;
}

} // namespace

template <class Handler> void TForm1::Guarded(Handler&& handler) {
    RunGuarded(boxes_, std::forward<Handler>(handler));
}

TForm1::TForm1(GameState& game, ErrorBoxes& boxes, SoundDevices devices)
    : game_(game), boxes_(boxes), settingsBox_(boxes), cues_(std::move(devices.cues)),
      MediaPlayer1(std::move(devices.music)) {
    game_.Form1 = this;
    game_.Cues = cues_.get();
    InitPictures();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(ApplicationTitle());
    setWindowIcon(QIcon(PictureResource("icon32.png")));
    setFocusPolicy(Qt::StrongFocus);

    imageFon_ = AddPicture("board.jpg", 0, 0);
    for (int k : TileLayers)
        AddTile(k);
    imageWin_ = AddPicture("win.jpg", 0, 0);
    imageFon2_ = AddPicture("title.jpg", 0, 0);
    imageFon2_->SetOnClick([this] { Guarded([this] { ImageFon2Click(); }); });
    FitToChildren();

    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    MediaPlayer1.reset();
    game_.Cues = nullptr;
    game_.Form1 = nullptr;
}

TImage* TForm1::AddPicture(const QString& name, int left, int top) {
    auto* picture = new TImage(this, PictureResource(name), left, top);
    picture->SetOnVisibilityChange([this] { FitToChildren(); });
    return picture;
}

void TForm1::AddTile(int k) {
    const int left = DesignLeft + DesignPitch * ((k - 1) % 4);
    const int top = DesignTop + DesignPitch * ((k - 1) / 4);
    TImage* tile = AddPicture(QString("tile%1.jpg").arg(k), left, top);
    tile->SetOnClick([this, k] { Guarded([this, k] { TileClick(game_, k); }); });
    imageP_.at(static_cast<std::size_t>(k)) = tile;
}

// The client area is the extent of the visible pictures, and the player
// cannot resize it.
void TForm1::FitToChildren() {
    int width = 0;
    int height = 0;
    for (const auto* picture : findChildren<TImage*>(Qt::FindDirectChildrenOnly)) {
        if (!picture->Visible()) continue;
        width = std::max(width, picture->x() + picture->width());
        height = std::max(height, picture->y() + picture->height());
    }
    setFixedSize(width, height);
}

void TForm1::FormCreate() {
    game_.SettingsError = false;
    ReadSettings(game_, settingsBox_);
    imageWin_->SetVisible(false);
    // Music that cannot be played is reported in its own box, and the game
    // goes on without it: the board is still dealt and plays.
    if (game_.MusicOn) Guarded([this] { StartMusic(); });
    OpenMoveTable(game_);
    NewGame(game_);
}

void TForm1::StartMusic() {
    // The player reports the end of a play on its own thread; the restart
    // runs here, between the window's other events.
    MediaPlayer1->SetOnNotify([this] {
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { MediaPlayer1Notify(); }); }, Qt::QueuedConnection);
    });
    MediaPlayer1->Open(MusicFile);
    MediaPlayer1->SetTimeFormatMilliseconds();
    MediaPlayer1->SetStartPosition(MusicLoopStartMs);
    MediaPlayer1->Play();
}

void TForm1::MediaPlayer1Notify() {
    MediaPlayer1->SetStartPosition(MusicLoopStartMs);
    MediaPlayer1->Play();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The game's characters are single bytes; anything beyond Latin-1 becomes
    // a byte that is no command and no code letter.
    for (const QChar character : text) {
        const char key = character.unicode() < 256 ? static_cast<char>(character.unicode()) : '\0';
        Guarded([this, key] { FormKeyPress(game_, key); });
    }
}

// Centred once, on the whole virtual desktop, and given the keyboard.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        move(desktop.left() + std::max(0, (desktop.width() - width()) / 2),
             desktop.top() + std::max(0, (desktop.height() - height()) / 2));
    }
    activateWindow();
}

} // namespace fifteen
