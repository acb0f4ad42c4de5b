// The game's one audio output, shared by the cues and the music: SDL audio at
// 44100 Hz, stereo, signed 16-bit, with SDL_mixer mixing the cue channel over
// the music hook. On a sound server, which mixes the streams of its clients,
// the music has a stream of its own with a long buffer instead, and the cues'
// short one is open only while they play and CueLinger after. Nothing is
// opened until something is to be played, so a game with music off opens no
// audio device at start-up. The music opens it from a thread of its own, the
// cues from the game's: every call is safe from any thread.
//
// A sound server that hangs keeps its socket open and answers nothing, and
// SDL then blocks in every call that waits for it: an open, a close, the
// stream's writes. So the output opens and closes the device on a thread of
// its own, and a caller waits for that thread at most StartLimit, once: an
// output given up on is left to that thread, which tries it again in the
// background, and until it answers every cue is silent and returns at once.
#pragma once

#include <SDL2/SDL_mixer.h>
#include <chrono>
#include <functional>
#include <memory>

namespace fifteen {

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

class AudioOutput {
  public:
    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;
    static constexpr int BytesPerFrame = Channels * 2;
    // The cues' buffer, and the music's where it shares their stream: a
    // cue is heard a buffer after it is played. The music's stream of its
    // own takes a long one, and wakes the game that much less often.
    static constexpr int BufferFrames = 1024;
    static constexpr int MusicBufferFrames = 8192;
    // How long the cues' stream of their own stays open after the last cue,
    // for the next click to find it ready: opening it costs a click on
    // PipeWire a few milliseconds more than an open one.
    static constexpr std::chrono::seconds CueLinger{30};
    static constexpr std::chrono::seconds RetryInterval{1};
    // How long an output may take to open, or to begin taking samples as a
    // sound server does when it wakes an idle sink. One that takes longer
    // is stalled, and given up on.
    static constexpr std::chrono::seconds StartLimit{2};

    // The output of this process, shared while anyone holds it; closed when
    // the last holder lets go.
    static std::shared_ptr<AudioOutput> Shared();

    AudioOutput();
    // Closes the output and waits for it, except for one given up on: that
    // one is closed once its server answers, and the game need not wait.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the output on first use. When no real driver opens, SDL's dummy
    // driver stands in, so the music runs silently, and a call made at least
    // RetryInterval later tries the real output again. An output that SDL
    // reports removed (its sound server went away or restarted) is closed
    // and opened afresh, so that the game is heard again once the server is
    // back. False only when not even the dummy opens; true while the output
    // is being opened or tried again in the background.
    bool Open();
    // True when the open output can be heard now: anything but the dummy
    // driver, and not an output given up on.
    bool Audible() const;

    // Loads a cue with `load` and plays it on the cue channel, if the output
    // can be heard now, and returns when it has been heard to its end; a
    // closed cues' stream is opened first, waited for at most StartLimit. The
    // chunk is loaded, played and freed while the output stays open: no
    // close or open of it runs meanwhile. The wait is bounded by the chunk's
    // length plus half a second from the moment the output takes its first
    // samples, and by StartLimit for an output that takes none, so no output
    // can hold the game longer; one that takes none, or stops taking them
    // before the cue's end, is given up on and tried again in the
    // background.
    void PlayAndWait(const std::function<ChunkPtr()>& load);

    // Installs the music hook (null to remove it), now and on every reopen;
    // on a sound server the output's thread opens the music's stream for
    // it, or closes it. Once removal returns, the old hook is neither
    // running nor called again. It waits for nothing of SDL's, so it is safe
    // on a stalled server too.
    void HookMusic(void (*hook)(void*, Uint8*, int), void* data);

  private:
    struct Device;
    // Shared with the output's thread, which may outlive this object when
    // it is stuck on a stalled server.
    std::shared_ptr<Device> device_;
};

} // namespace fifteen
