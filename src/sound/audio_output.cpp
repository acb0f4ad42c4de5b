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

// SDL_mixer reports a finished channel through a plain function on the audio
// thread; the waiting cue watches this count.
struct CueChannelDone {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long finished = 0;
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
    if (state_ == State::Closed || state_ == State::Failed) return;
    Mix_HaltChannel(-1);
    Mix_ChannelFinished(nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open() {
    if (state_ != State::Closed) return state_ != State::Failed;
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
        state_ = TryOpen() ? State::Silent : State::Failed;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (state_ == State::Failed) return false;
    Mix_ChannelFinished(OnChannelFinished);
    return true;
}

void AudioOutput::PlayAndWait(Mix_Chunk& chunk) {
    if (!Audible()) return;
    CueChannelDone& done = CueDone();
    unsigned long before = 0;
    {
        std::lock_guard lock(done.mutex);
        before = done.finished;
    }
    if (Mix_PlayChannel(CueChannel, &chunk, 0) < 0) return;
    const auto limit = 2 * Duration(chunk.alen) + std::chrono::seconds(1);
    std::unique_lock lock(done.mutex);
    const bool ended = done.changed.wait_for(lock, limit, [&] { return done.finished != before; });
    lock.unlock();
    if (!ended) {
        Mix_HaltChannel(CueChannel);
        return;
    }
    // The mixer is done with the chunk when its last samples enter the
    // device's buffer; they are heard one buffer later.
    std::this_thread::sleep_for(Duration(0, BufferFrames));
}

void AudioOutput::HookMusic(void (*hook)(void*, Uint8*, int), void* data) {
    Mix_HookMusic(hook, data);
}

} // namespace fifteen
