// The game's one audio output, shared by the cues and the music: SDL audio at
// 44100 Hz, stereo, signed 16-bit, with SDL_mixer mixing the cue channel over
// the music hook. Nothing is opened until something is to be played, so a
// game with music off opens no audio device at start-up. The music opens it
// from a thread of its own, the cues from the game's: every call is safe
// from any thread.
#pragma once

#include <SDL2/SDL_mixer.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace fifteen {

class AudioOutput {
  public:
    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;
    static constexpr int BytesPerFrame = Channels * 2;
    static constexpr int BufferFrames = 1024;
    static constexpr std::chrono::seconds RetryInterval{1};

    // The output of this process, shared while anyone holds it; closed when
    // the last holder lets go.
    static std::shared_ptr<AudioOutput> Shared();

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the output on first use. When no real driver opens, SDL's dummy
    // driver stands in, so the music runs silently, and a call made at least
    // RetryInterval later tries the real output again. An output that SDL
    // reports removed (its sound server went away or restarted) is closed
    // and opened afresh, so that the game is heard again once the server is
    // back. False only when not even the dummy opens.
    bool Open();
    // True when the open output can be heard: anything but the dummy driver.
    bool Audible() const { return state_.load() == State::Audible; }

    // Plays `chunk` on the cue channel and returns when it has been heard to
    // its end. The wait is bounded by the chunk's length plus half a second
    // from the moment the output takes its first samples, and by two seconds
    // for an output that takes none, so no output can hold the game longer.
    void PlayAndWait(Mix_Chunk& chunk);

    // Installs the music hook (null to remove it), now and on every reopen.
    // SDL_mixer swaps the hook under the audio device lock, so once removal
    // returns the old hook is neither running nor called again.
    void HookMusic(void (*hook)(void*, Uint8*, int), void* data);

  private:
    // Standby: no real output opened, the dummy stands in until one does.
    // Silent: the dummy is the driver this process was told to use.
    enum class State { Closed, Audible, Standby, Silent };
    void OpenAnew();
    void Close();

    std::mutex mutex_;
    std::atomic<State> state_ = State::Closed;
    std::chrono::steady_clock::time_point standbySince_;
    void (*hook_)(void*, Uint8*, int) = nullptr;
    void* hookData_ = nullptr;
};

} // namespace fifteen
