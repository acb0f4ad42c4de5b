// What the game logic needs of its sound: the three cues, each played to its
// end before the game goes on. The sound implements this; tests use a fake.
#pragma once

namespace fifteen {

enum class Cue { Move, NoMove, Win };

// Plays one cue and returns when it has ended. Never fails: a cue that
// cannot be played is replaced or silent. Its owner destroys it through
// this interface.
class CuePlayer {
  public:
    virtual ~CuePlayer() = default;
    virtual void Play(Cue cue) = 0;
};

} // namespace fifteen
