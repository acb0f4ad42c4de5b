// TForm1, the game's one window: a borderless square of stacked pictures,
// the board at the bottom, the fifteen tiles on it, the win picture over
// them and the title picture on top. Children stack in creation order, so
// a click goes to the topmost visible picture under the pointer.
//
// The window runs the creation sequence while it is built, turns clicks,
// typed characters and the music's end-of-play into the game's handlers,
// and runs each of them inside the error guard.
#pragma once

#include "engine/board.h"
#include "engine/game_state.h"
#include "error_boxes.h"
#include "game_screen.h"
#include "picture_widget.h"
#include "sound/players.h"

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
    void CloseWindow() override { close(); }

    // The handlers, each run inside the guard by the event that calls it.
    void FormCreate();
    void ImageFon2Click() { imageFon2_->SetVisible(false); }
    void MediaPlayer1Notify();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Refits the window when a picture moves.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TImage* AddPicture(const QString& name, int left, int top);
    void AddTile(int k);
    void FitToChildren();
    void PlaceCentred(const GameScreen& screen);
    void StartMusic();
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
};

} // namespace fifteen
