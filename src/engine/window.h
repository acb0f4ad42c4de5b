// What the game logic needs of its window and pictures. The shell implements
// these on Qt; tests use fakes.
#pragma once

namespace fifteen {

// One picture of the window: its top-left corner in client pixels and its
// visibility. Setting Left moves the picture across only, Top down only.
class Picture {
  public:
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;

  protected:
    ~Picture() = default;
};

// The main window as the game sees it.
class GameWindow {
  public:
    // ImageP1 to ImageP15; k is 1 to 15.
    virtual Picture& ImageP(int k) = 0;
    // The win picture and the title picture.
    virtual Picture& ImageWin() = 0;
    virtual Picture& ImageFon2() = 0;
    // Paints the whole window now, before returning.
    virtual void RepaintNow() = 0;
    // Asks the window to close once the event being handled is finished.
    virtual void CloseWindow() = 0;

  protected:
    ~GameWindow() = default;
};

} // namespace fifteen
