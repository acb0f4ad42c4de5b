#include "main_window.h"

#include "accessibility.h"
#include "app_title.h"
#include "engine/deal.h"
#include "engine/keyboard.h"
#include "engine/move_table.h"
#include "engine/tile_moves.h"
#include "server_position.h"
#include "settings/settings.h"
#include "sound/program/sound_files.h"
#include "window_icon.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>

// The pictures are compiled into the shell's static library, whose resources
// the linker keeps only when something names them.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
    Q_INIT_RESOURCE(pictures_2x);
}

namespace fifteen {

namespace {

constexpr int SlotCount = 16;
constexpr int BoardSide = 4; // slots in a row and in a column

// Tiles in the order they are created, which is their stacking order. Tile
// 13 comes fifth because that is where the game's window layout has always
// put it. During play the tiles never overlap, so the order shows only while
// they stand overlapping at their design positions: there tile 9's lower
// edge lies over tile 13, not under it.
constexpr std::array<int, TileCount> TileLayers{1, 2, 3, 4, 13, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15};

QString PictureResource(const QString& name) {
    return ":/pictures/" + name;
}

// Only typing reaches the game. A key pressed with Alt or the logo key held
// is a command to the desktop, not a typed character, though X11 reports the
// plain letter; and X11 gives the Delete key the character 0x7F, though it
// types nothing. Ctrl combinations keep their control characters.
bool TypesACharacter(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) return false;
    return event.key() != Qt::Key_Delete;
}

} // namespace

// Once the window has closed, the game is over: a click or key that was
// already queued behind Esc (say, during a cue) must not reach a handler,
// read the closed move table and keep the program alive with a box.
template <class Handler> void TForm1::Guarded(Handler&& handler) {
    if (ended_) return;
    RunGuarded(boxes_, std::forward<Handler>(handler));
}

TForm1::TForm1(GameState& game, ErrorBoxes& boxes, SoundPlayers players, const GameScreen& screen)
    : game_(game), boxes_(boxes), cues_(std::move(players.cues)),
      MediaPlayer1(std::move(players.music)) {
    game_.Form1 = this;
    game_.Cues = cues_.get();
    InitPictures();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(ApplicationTitle());
    SetWindowIcon(*this);
    setFocusPolicy(Qt::StrongFocus);

    imageFon_ = AddPicture("board.jpg", 0, 0);
    for (int k : TileLayers)
        AddTile(k);
    imageWin_ = AddPicture("win.jpg", 0, 0);
    imageFon2_ = AddPicture("title.jpg", 0, 0);
    imageFon2_->SetOnClick([this] { Guarded([this] { ImageFon2Click(); }); });
    FitToChildren();
    MakeAccessible(*this);

    Guarded([this] { FormCreate(); });
    PlaceCentred(screen);
}

TForm1::~TForm1() {
    MediaPlayer1.reset();
    game_.Cues = nullptr;
    game_.Form1 = nullptr;
}

TImage* TForm1::AddPicture(const QString& name, int left, int top) {
    auto* picture = new TImage(this, PictureResource(name), left, top);
    picture->SetOnVisibilityChange([this] { PicturesShownOrHidden(); });
    picture->installEventFilter(this);
    return picture;
}

void TForm1::AddTile(int k) {
    TImage* tile = AddPicture(QString("tile%1.jpg").arg(k), DesignLeft(k), DesignTop(k));
    tile->SetMarksFocus(true);
    tile->SetOnClick([this, k] {
        Guarded([this, k] {
            // Its move, and that alone, is told to a screen reader.
            clickedTile_ = imageP_.at(static_cast<std::size_t>(k));
            TileClick(game_, k);
        });
        clickedTile_ = nullptr;
    });
    imageP_.at(static_cast<std::size_t>(k)) = tile;
}

// The client area is the extent of the visible pictures, and the player
// cannot resize it. It is refitted whenever a picture is shown, hidden or
// moved, so that a tile sent past the board's edge is still seen whole; the
// window keeps its place on the desktop.
void TForm1::FitToChildren() {
    int width = 0;
    int height = 0;
    for (const auto* picture : findChildren<TImage*>(Qt::FindDirectChildrenOnly)) {
        if (!picture->Visible()) continue;
        width = std::max(width, picture->x() + picture->width());
        height = std::max(height, picture->y() + picture->height());
    }
    const QSize fitted(width, height);
    if (minimumSize() == fitted && maximumSize() == fitted) return;
    // Qt resizes from its own idea of the window's position, which a window
    // manager can have left stale: put it right first.
    const std::optional<QPoint> placed = ServerPosition(*this);
    if (QWindow* handle = windowHandle(); placed && handle->position() != *placed)
        handle->setPosition(*placed);
    setFixedSize(fitted);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move) {
        FitToChildren();
        if (watched == clickedTile_) AnnounceMove(*clickedTile_);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::PicturesShownOrHidden() {
    FitToChildren();
    const bool winCame = TellShowing(*this);
    FocusFollows();
    // The focus on the win picture says it already.
    if (winCame && focusWidget() != imageWin_) AnnounceWin(*this);
}

TImage* TForm1::TileOn(int slot) const {
    for (int k = 1; k <= TileCount; ++k) {
        TImage* tile = imageP_.at(static_cast<std::size_t>(k));
        if (SlotOfPosition(tile->Left(), tile->Top()) == slot) return tile;
    }
    return nullptr;
}

void TForm1::SetKeyboardPlay(bool on) {
    if (on == keyboardPlay_) return;
    keyboardPlay_ = on;
    const Qt::FocusPolicy policy = on ? Qt::TabFocus : Qt::NoFocus;
    imageFon2_->setFocusPolicy(policy);
    imageWin_->setFocusPolicy(policy);
    for (int k = 1; k <= TileCount; ++k)
        imageP_.at(static_cast<std::size_t>(k))->setFocusPolicy(policy);
    if (on) {
        FocusFollows();
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    TellKeyboardPlay(*this);
}

void TForm1::FocusFollows() {
    if (!keyboardPlay_) return;
    TImage* target = nullptr;
    if (imageFon2_->Visible()) {
        target = imageFon2_;
    } else if (imageWin_->Visible()) {
        target = imageWin_;
    } else {
        target = focusedTile_;
        for (int slot = 1; target == nullptr && slot <= SlotCount; ++slot)
            target = TileOn(slot);
        // Tiles left off the grid (the creation stopped before the deal).
        if (target == nullptr) target = imageP_.at(1);
        focusedTile_ = target;
    }
    if (focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

bool TForm1::focusNextPrevChild(bool next) {
    if (keyboardPlay_) return false;
    return QWidget::focusNextPrevChild(next);
}

void TForm1::KeyboardPlayKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    auto* focused = qobject_cast<TImage*>(focusWidget());
    if (focused == nullptr) return;
    const bool tile = focused != imageFon2_ && focused != imageWin_;
    if (tile) focusedTile_ = focused;
    if (event.key() == Qt::Key_Space) {
        // A held Space would slide the tile to and fro.
        if (!event.isAutoRepeat()) focused->Click();
        return;
    }
    if (!tile) return;
    const int slot = SlotOfPosition(focused->Left(), focused->Top());
    if (slot == 0) return;
    switch (event.key()) {
    case Qt::Key_Tab:
        FocusTileFrom(slot, 1, false);
        break;
    case Qt::Key_Backtab:
        FocusTileFrom(slot, -1, false);
        break;
    case Qt::Key_Right:
        FocusTileFrom(slot, 1, true);
        break;
    case Qt::Key_Left:
        FocusTileFrom(slot, -1, true);
        break;
    case Qt::Key_Down:
        FocusTileFrom(slot, BoardSide, true);
        break;
    case Qt::Key_Up:
        FocusTileFrom(slot, -BoardSide, true);
        break;
    default:
        break;
    }
}

// The next tile from `slot` in steps of `step`: within its row or column,
// stopping at the edge, or through the whole board, round from the last
// slot to the first.
void TForm1::FocusTileFrom(int slot, int step, bool withinLine) {
    for (int s = slot + step, seen = 1; seen < SlotCount; s += step, ++seen) {
        if (withinLine) {
            if (s < 1 || s > SlotCount) return;
            const bool acrossRow = step == 1 || step == -1;
            if (acrossRow && (s - 1) / BoardSide != (slot - 1) / BoardSide) return;
        } else {
            s = (s - 1 + SlotCount) % SlotCount + 1;
        }
        if (TImage* tile = TileOn(s)) {
            focusedTile_ = tile;
            tile->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TForm1::FormCreate() {
    game_.SettingsError = false;
    ReadSettings(game_);
    if (game_.SettingsError) boxes_.ShowSettingsError();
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
    if (keyboardPlay_) KeyboardPlayKey(*event);
    const QString text = TypesACharacter(*event) ? event->text() : QString();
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

// Esc and the window system's close request both come through here.
void TForm1::closeEvent(QCloseEvent* event) {
    ended_ = true;
    QWidget::closeEvent(event);
}

// Centred on its monitor before the window is first shown, so that the
// window is created where it belongs and Qt asks for no move while a window
// manager takes it in.
void TForm1::PlaceCentred(const GameScreen& screen) {
    move(screen.CentreOf(size()));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
}

} // namespace fifteen
