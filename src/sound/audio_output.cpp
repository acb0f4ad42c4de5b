#include "audio_output.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace fifteen {

namespace {

constexpr int CueChannel = 0;

// SDL_mixer reports a finished channel, and each block it has mixed,
// through plain functions on the audio thread; the waiting cue watches
// these counts.
struct CueChannelDone {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long finished = 0;
    unsigned long blocksMixed = 0;
};

CueChannelDone& CueDone() {
    static CueChannelDone done;
    return done;
}

void OnChannelFinished(int channel) {
    if (channel != CueChannel) return;
    CueChannelDone& done = CueDone();
    {
        std::lock_guard lock(done.mutex);
        ++done.finished;
    }
    done.changed.notify_all();
}

void OnBlockMixed(void*, Uint8*, int) {
    CueChannelDone& done = CueDone();
    {
        std::lock_guard lock(done.mutex);
        ++done.blocksMixed;
    }
    done.changed.notify_all();
}

// How long an output may take to begin taking samples, as a sound server
// does when it wakes an idle sink. One that takes none for longer is stuck.
constexpr std::chrono::seconds StartLimit{2};

bool TryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // No format changes allowed: SDL converts for the device, and both the
    // music hook and the built-in cue can rely on this one format.
    if (Mix_OpenAudioDevice(AudioOutput::Rate, AUDIO_S16SYS, AudioOutput::Channels,
                            AudioOutput::BufferFrames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// SDL tells of a lost output device only by an event. Nothing else in the
// game reads SDL's events, so they are taken here, and a removed output is
// the game's own: it opens no other.
bool OutputRemoved() {
    SDL_Event event;
    bool removed = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED) >
           0)
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0) removed = true;
    return removed;
}

std::chrono::milliseconds Duration(Uint32 bytes, int frames = 0) {
    const auto totalFrames = bytes / AudioOutput::BytesPerFrame + static_cast<Uint32>(frames);
    return std::chrono::milliseconds(totalFrames * 1000ULL / AudioOutput::Rate);
}

} // namespace

std::shared_ptr<AudioOutput> AudioOutput::Shared() {
    static std::mutex mutex;
    static std::weak_ptr<AudioOutput> current;
    std::lock_guard lock(mutex);
    auto output = current.lock();
    if (!output) {
        output = std::make_shared<AudioOutput>();
        current = output;
    }
    return output;
}

AudioOutput::~AudioOutput() {
    std::lock_guard lock(mutex_);
    if (state_ != State::Closed) Close();
}

bool AudioOutput::Open() {
    // A lost output goes on taking samples into nowhere, and a standby one
    // is never heard: either gives way to a fresh open of the real one. A
    // try that fails costs a tenth of a second or more, so a standby output
    // tries again only now and then.
    std::lock_guard lock(mutex_);
    const bool retry = state_ == State::Standby &&
                       std::chrono::steady_clock::now() - standbySince_ >= RetryInterval;
    if (retry || (state_ == State::Audible && OutputRemoved())) Close();
    if (state_ == State::Closed) OpenAnew();
    return state_ != State::Closed;
}

void AudioOutput::OpenAnew() {
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event that
    // nobody reads, and the game would ignore kill and Ctrl+C.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A wave file cut short is refused rather than played in part.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    if (TryOpen()) {
        const char* driver = SDL_GetCurrentAudioDriver();
        state_ = driver && std::strcmp(driver, "dummy") == 0 ? State::Silent : State::Audible;
    } else {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        state_ = TryOpen() ? State::Standby : State::Closed;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        standbySince_ = std::chrono::steady_clock::now();
    }
    if (state_ == State::Closed) return;
    Mix_ChannelFinished(OnChannelFinished);
    Mix_SetPostMix(OnBlockMixed, nullptr);
    Mix_HookMusic(hook_, hookData_);
}

void AudioOutput::Close() {
    Mix_HaltChannel(-1);
    Mix_ChannelFinished(nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state_ = State::Closed;
}

void AudioOutput::PlayAndWait(Mix_Chunk& chunk) {
    if (!Audible()) return;
    CueChannelDone& done = CueDone();
    std::unique_lock lock(done.mutex);
    const unsigned long finishedBefore = done.finished;
    const unsigned long mixedBefore = done.blocksMixed;
    lock.unlock();
    {
        std::lock_guard opening(mutex_);
        if (state_ != State::Audible || Mix_PlayChannel(CueChannel, &chunk, 0) < 0) return;
    }
    lock.lock();
    // The cue's length counts from the first block that holds it. A lost
    // output goes on mixing, so this bounds the wait then as well.
    const auto ended = [&] { return done.finished != finishedBefore; };
    const bool started = done.changed.wait_for(
        lock, StartLimit, [&] { return ended() || done.blocksMixed != mixedBefore; });
    const bool heard =
        started &&
        done.changed.wait_for(lock, Duration(chunk.alen) + std::chrono::milliseconds(500), ended);
    lock.unlock();
    if (!heard) {
        Mix_HaltChannel(CueChannel);
        return;
    }
    // The mixer is done with the chunk when its last samples enter the
    // device's buffer; they are heard one buffer later.
    std::this_thread::sleep_for(Duration(0, BufferFrames));
}

void AudioOutput::HookMusic(void (*hook)(void*, Uint8*, int), void* data) {
    std::lock_guard lock(mutex_);
    hook_ = hook;
    hookData_ = data;
    if (state_ != State::Closed) Mix_HookMusic(hook, data);
}

} // namespace fifteen
