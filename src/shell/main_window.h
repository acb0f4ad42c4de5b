// TForm1, the game's one window: a borderless square of stacked pictures,
// the board at the bottom, the fifteen tiles on it, the win picture over
// them and the title picture on top. Children stack in creation order, so
// a click goes to the topmost visible picture under the pointer.
//
// The window runs the creation sequence while it is built, turns clicks,
// typed characters and the music's end-of-play into the game's handlers,
// and runs each of them inside the error guard.
//
// While a screen reader runs, the game is also played with the keyboard
// alone: the focus starts on the title picture, Space presses the picture
// with the focus as a click would, and Tab, Shift+Tab and the arrow keys take
// the focus over the tiles in the board's reading order (Tab to the next
// tile, the arrows to the next one that way, over the gap). The focus
// follows the pictures: to the tiles once the title has gone, to the win
// picture while it is up, back to its tile after Enter. Every key still
// types its character, so Esc, Enter, r, m and the give-up code are what they
// always were. Without a screen reader nothing takes the focus but the
// window, and Tab, the arrows and Space do nothing but type.
#pragma once

#include "engine/board.h"
#include "engine/game_state.h"
#include "error_boxes.h"
#include "game_screen.h"
#include "picture_widget.h"
#include "sound/program/players.h"

#include <QWidget>
#include <array>

namespace fifteen {

class TForm1 final : public QWidget, public GameWindow {
  public:
    // Stores itself in game.Form1, builds the pictures with the tiles at
    // their design positions, and runs FormCreate inside the guard; the
    // boxes it raises are shown before the window is. `boxes` must outlive
    // the window. The window comes up centred on `screen`.
    TForm1(GameState& game, ErrorBoxes& boxes, SoundPlayers players,
           const GameScreen& screen = GameScreen());
    // Destroys the music player first, which stops the music.
    ~TForm1() override;

    TImage& ImageP(int k) override { return *imageP_.at(static_cast<std::size_t>(k)); }
    TImage& ImageWin() override { return *imageWin_; }
    TImage& ImageFon2() override { return *imageFon2_; }
    TImage& ImageFon() { return *imageFon_; }
    void RepaintNow() override { repaint(); }
    // The tile standing on `slot` (1 to 16), if any.
    TImage* TileOn(int slot) const;
    void CloseWindow() override { close(); }

    // The handlers, each run inside the guard by the event that calls it.
    void FormCreate();
    void ImageFon2Click() { imageFon2_->SetVisible(false); }
    void MediaPlayer1Notify();

    // Switched on while a screen reader runs.
    void SetKeyboardPlay(bool on);
    bool KeyboardPlay() const { return keyboardPlay_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // In the keyboard play, Tab reaches keyPressEvent, which moves the focus;
    // otherwise Qt does with it what it always did.
    bool focusNextPrevChild(bool next) override;
    // Refits the window when a picture moves.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TImage* AddPicture(const QString& name, int left, int top);
    void AddTile(int k);
    void FitToChildren();
    void PlaceCentred(const GameScreen& screen);
    void StartMusic();
    void PicturesShownOrHidden();
    // Puts the focus on the picture that should have it.
    void FocusFollows();
    // Moves the focus or presses, for a key of the keyboard play.
    void KeyboardPlayKey(const QKeyEvent& event);
    void FocusTileFrom(int slot, int step, bool withinLine);
    template <class Handler> void Guarded(Handler&& handler);

    GameState& game_;
    ErrorBoxes& boxes_;
    std::unique_ptr<CuePlayer> cues_;
    std::unique_ptr<MusicPlayer> MediaPlayer1;
    TImage* imageFon_ = nullptr;
    std::array<TImage*, TileCount + 1> imageP_{}; // entry 0 unused
    TImage* imageWin_ = nullptr;
    TImage* imageFon2_ = nullptr;
    bool ended_ = false;
    bool keyboardPlay_ = false;
    TImage* focusedTile_ = nullptr; // the tile the focus goes back to
    TImage* clickedTile_ = nullptr; // while its click runs
};

} // namespace fifteen
