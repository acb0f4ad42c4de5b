#include "audio_output.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fifteen {

namespace {

constexpr int CueChannel = 0;

// How often the output's thread asks SDL whether the open output is lost.
constexpr std::chrono::milliseconds WatchInterval{100};

// SDL 2's pipewire driver never tells of a lost stream: when the PipeWire
// server goes, an open stream simply stops calling back, and stays so after
// the server is back. There the music's stream counts as lost once SDL has
// not called it for this long: a buffer of the music lasts 0.19 s.
constexpr std::chrono::milliseconds MusicSilenceLimit{1000};

// Drivers that go silent rather than tell of a lost output: SDL 2's own
// pipewire driver. SDL 3's, under SDL 2's name through sdl2-compat (whose
// versions count on from 2.x.50), is not known to, and is left as it is.
bool LosesSilently(const char* driver) {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return driver && std::strcmp(driver, "pipewire") == 0 && linked.major == 2 && linked.patch < 50;
}

// Drivers of a sound server, which mixes the streams of its clients: there
// the music has a stream of its own with a long buffer, which wakes the
// game a few times a second, and the cues a short one, open only while they
// play, so that a cue is heard at once. Elsewhere (a sound card of its own,
// SDL's disk and dummy drivers) one stream carries both, on the short buffer.
bool MixesStreams(const char* driver) {
    return driver &&
           (std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0);
}

// SDL_mixer reports a finished channel, and each block it has mixed,
// through plain functions on the audio thread; the waiting cue watches
// these counts.
struct CueChannelDone {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long finished = 0;
    unsigned long blocksMixed = 0;
};

// Never destroyed, as SdlAudio() below: an output's thread stuck on a
// stalled server may still be inside SDL when the game ends, and go on using
// it while the process's statics are destroyed.
CueChannelDone& CueDone() {
    static auto* done = new CueChannelDone;
    return *done;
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

// No format changes allowed: SDL converts for the device, and both the
// music hook and the built-in cue can rely on this one format.
bool OpenCueStream() {
    if (Mix_OpenAudioDevice(AudioOutput::Rate, AUDIO_S16SYS, AudioOutput::Channels,
                            AudioOutput::BufferFrames, nullptr, 0) != 0)
        return false;
    Mix_ChannelFinished(OnChannelFinished);
    Mix_SetPostMix(OnBlockMixed, nullptr);
    return true;
}

void CloseCueStream() {
    Mix_HaltChannel(-1);
    Mix_ChannelFinished(nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
}

bool TryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (!OpenCueStream()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// SDL tells of a lost output device only by an event. Nothing else in the
// game reads SDL's events, so they are taken here, and a removed output is
// the game's own: it opens no other. SDL 2 queues the event from its audio
// thread; SDL 3 (under SDL 2's name, through sdl2-compat) hands the loss to
// the thread that started SDL's events, the output's, and queues it only
// when that thread pumps them. Either way the output's thread reads it.
bool OutputRemoved() {
    SDL_PumpEvents();
    SDL_Event event;
    bool removed = false;
    // All of them, so that none piles up in the queue now that it is pumped.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.iscapture == 0) removed = true;
    return removed;
}

std::chrono::milliseconds Duration(Uint32 bytes, int frames = 0) {
    const auto totalFrames = bytes / AudioOutput::BytesPerFrame + static_cast<Uint32>(frames);
    return std::chrono::milliseconds(totalFrames * 1000ULL / AudioOutput::Rate);
}

// A lock that a waiter may give up on. std::timed_mutex would be one, but
// its timed lock goes through pthread_mutex_clocklock, which
// ThreadSanitizer does not see: it would report every unlock after one.
class GivingUpLock {
  public:
    void lock() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return !held_; });
        held_ = true;
    }
    bool try_lock() { return try_lock_for(std::chrono::seconds(0)); }
    template <class Rep, class Period> bool try_lock_for(std::chrono::duration<Rep, Period> limit) {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_for(lock, limit, [this] { return !held_; })) return false;
        held_ = true;
        return true;
    }
    void unlock() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        freed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    bool held_ = false;
};

// Only one thread at a time opens or closes SDL's audio, also when an
// output left behind on a stalled server is still closing on its own; and a
// cue is loaded, played and freed under it, so between an open and a close.
// Taken first where both are held, before a device's own mutex.
GivingUpLock& SdlAudio() {
    static auto* lock = new GivingUpLock;
    return *lock;
}

} // namespace

// Standby: no real output opened, the dummy stands in until one does.
// Silent: the dummy is the driver this process was told to use.
enum class OutputState { Closed, Audible, Standby, Silent };

// The streams the output has open: the cues' (SDL_mixer's device) and the
// music's own, or none for the music when the cues' stream carries it.
struct Streams {
    bool cue = false;
    SDL_AudioDeviceID music = 0;
    // One that was to open did not.
    bool failed = false;
};

struct AudioOutput::Device : std::enable_shared_from_this<Device> {
    // All below but the hook, under `mutex`.
    std::mutex mutex;
    std::condition_variable changed;
    OutputState state = OutputState::Closed;
    std::chrono::steady_clock::time_point standbySince;
    // The output's thread is at work in SDL: opening the output afresh, or
    // opening or closing one of its streams. Until it is done, SDL's audio
    // is that thread's alone.
    bool renewing = false;
    // That work is to close the output and open it afresh, not only to
    // open or close a stream.
    bool afresh = false;
    // A caller has waited StartLimit for the renewal: the rest do not wait,
    // nor for the retries of a standby output that follow it, until one of
    // them brings an output back.
    bool givenUp = false;
    // The renewal under way was begun by the watch, on a music stream
    // fallen silent (MusicFellSilent): its server is gone or hangs, and no
    // caller waits for it.
    bool unwaited = false;
    bool quitting = false;
    // The output's thread has closed the device for good.
    bool ended = false;
    // SDL has told the output's thread that the open output is lost, or a
    // stream of it did not open, or the music's stream fell silent
    // (MusicFellSilent).
    bool removed = false;
    // The open output is a sound server's (MixesStreams): the music has a
    // stream of its own while it is hooked, and the cues' stream is closed
    // once CueLinger has passed without a cue.
    bool split = false;
    // The open output's driver does not tell of its loss (LosesSilently):
    // the music's stream is watched for its calls instead.
    bool silentLoss = false;
    Streams streams;
    // A cue waits for the cues' stream to open.
    bool cueStreamWanted = false;
    // A cue gave up on the cues' stream of their own: it is to be closed
    // and opened afresh.
    bool cueStreamStale = false;
    // A music hook is installed.
    bool musicWanted = false;
    // Cues between their stream's open and their end, and when the last
    // one ended.
    int cuesPlaying = 0;
    std::chrono::steady_clock::time_point lastCue;
    // Cues played into an output given up on, or heard while a renewal was
    // under way: freed by the output's thread once the device that may still
    // read them is closed.
    std::vector<ChunkPtr> leftCues;
    std::thread thread;

    // The music hook, called through Music from SDL_mixer's own hook or the
    // music's stream while one is open: swapping it then needs no call into
    // SDL.
    std::mutex hookMutex;
    void (*hook)(void*, Uint8*, int) = nullptr;
    void* hookData = nullptr;
    // When SDL last called the music's stream, or opened it, in
    // steady_clock's ticks: set on SDL's thread and the output's.
    std::atomic<std::chrono::steady_clock::rep> musicCalled{0};

    void Renew(bool fresh);
    void Await(std::unique_lock<std::mutex>& lock);
    void Leave(ChunkPtr cue);
    void Free(ChunkPtr cue);
    bool TakeCueStream();
    void ReleaseCueStream();
    bool CueStreamReady();
    void Run();
    bool Watched() const;
    bool CueStreamIdle() const;
    bool Unsettled() const;
    void AwaitBlock();
    void Watch(std::unique_lock<std::mutex>& lock);
    OutputState OpenAnew(bool music, Streams& opened, bool& serverMixes, bool& silent);
    bool MusicFellSilent() const;
    Streams Settle(Streams now, bool cue, bool music);
    SDL_AudioDeviceID OpenMusicStream();
    static void Music(void* data, Uint8* stream, int bytes);
    static void MusicStream(void* data, Uint8* stream, int bytes);
};

// Under the lock. A renewal under way takes on what is asked now once it is
// done. The thread is made first: when it cannot be, nothing is marked under
// way that no one would ever finish, and the next call tries again.
void AudioOutput::Device::Renew(bool fresh) {
    if (!thread.joinable()) thread = std::thread([device = shared_from_this()] { device->Run(); });
    afresh = afresh || fresh;
    renewing = true;
    changed.notify_all();
}

// Waits for a renewal under way, at most StartLimit and only while no one
// has given up on it yet.
void AudioOutput::Device::Await(std::unique_lock<std::mutex>& lock) {
    if (renewing && !givenUp && !unwaited &&
        !changed.wait_for(lock, StartLimit, [&] { return !renewing; }))
        givenUp = true;
}

// Under the lock: the output's thread frees `cue` after its next close.
// A server's output closes the cues' stream and opens it afresh, and the
// music's stream goes on once the server answers; a server that is gone
// tells of its loss, and the next open renews the whole output.
void AudioOutput::Device::Leave(ChunkPtr cue) {
    leftCues.push_back(std::move(cue));
    givenUp = true;
    const bool cueOnly = split && state == OutputState::Audible;
    cueStreamStale = cueStreamStale || cueOnly;
    Renew(!cueOnly);
}

// Frees a cue that has been played, under SdlAudio(). One that a renewal
// under way may still be reading is left to the output's thread, which
// frees it after its next close: a renewal that hangs must not hold the
// game.
void AudioOutput::Device::Free(ChunkPtr cue) {
    std::unique_lock lock(mutex);
    if (!renewing) {
        lock.unlock();
        const std::unique_lock sdl(SdlAudio(), StartLimit);
        if (sdl.owns_lock()) {
            cue.reset();
            return;
        }
        lock.lock();
    }
    leftCues.push_back(std::move(cue));
}

// Has the cues' stream opened, if it is closed, and keeps it open until
// ReleaseCueStream. False, and nothing to release, when it is not open in
// time.
bool AudioOutput::Device::TakeCueStream() {
    std::unique_lock lock(mutex);
    if (split && state == OutputState::Audible && !removed && !streams.cue) {
        cueStreamWanted = true;
        if (!renewing) Renew(false);
    }
    Await(lock);
    if (renewing || state != OutputState::Audible || !streams.cue) return false;
    ++cuesPlaying;
    return true;
}

void AudioOutput::Device::ReleaseCueStream() {
    std::lock_guard lock(mutex);
    --cuesPlaying;
    lastCue = std::chrono::steady_clock::now();
}

// True when a cue can be played now, under SdlAudio().
bool AudioOutput::Device::CueStreamReady() {
    std::lock_guard lock(mutex);
    return !renewing && state == OutputState::Audible && streams.cue;
}

// The output's thread: every open and close of the device and its streams
// happens here, so that a server that does not answer holds only this
// thread. While the output is heard it also watches for its loss, and
// closes the cues' stream of their own once they have fallen silent.
void AudioOutput::Device::Run() {
    std::unique_lock lock(mutex);
    const auto asked = [&] { return renewing || quitting; };
    for (;;) {
        if (Watched()) {
            if (!changed.wait_for(lock, WatchInterval, asked)) {
                Watch(lock);
                if (removed || !CueStreamIdle()) continue;
                renewing = true;
            }
        } else {
            changed.wait(lock, asked);
        }
        const bool open = state != OutputState::Closed;
        // Cues left to this thread are freed under SdlAudio() before it ends.
        if (quitting && !open && leftCues.empty()) break;
        const bool reopen = !quitting;
        const bool fresh = quitting || afresh || !open;
        afresh = false;
        const bool settle = !fresh && split && state == OutputState::Audible;
        const bool cueAsked = cueStreamWanted;
        const bool wantCue = cueAsked || (streams.cue && !CueStreamIdle());
        const bool wantMusic = musicWanted;
        const bool restartCue = cueStreamStale;
        cueStreamStale = false;
        const Streams before = streams;
        std::vector<ChunkPtr> cues = std::move(leftCues);
        leftCues.clear();
        lock.unlock();
        OutputState opened = OutputState::Closed;
        Streams after = before;
        bool serverMixes = false;
        bool silent = false;
        {
            std::lock_guard sdl(SdlAudio());
            if (fresh) {
                if (before.music != 0) SDL_CloseAudioDevice(before.music);
                if (before.cue) CloseCueStream();
                if (open) SDL_QuitSubSystem(SDL_INIT_AUDIO);
                after = {};
                cues.clear();
                if (reopen) opened = OpenAnew(wantMusic, after, serverMixes, silent);
            } else {
                if (settle && restartCue && after.cue) {
                    CloseCueStream();
                    after.cue = false;
                }
                if (settle) after = Settle(after, wantCue || restartCue, wantMusic);
                cues.clear();
            }
        }
        if (settle && restartCue && after.cue) AwaitBlock();
        lock.lock();
        const auto now = std::chrono::steady_clock::now();
        if (fresh) {
            state = opened;
            split = serverMixes;
            silentLoss = silent;
            standbySince = now;
            lastCue = now;
            removed = false;
            unwaited = false;
            if (opened != OutputState::Standby) givenUp = false;
        } else if (!after.failed) {
            givenUp = false;
        }
        streams = after;
        if (after.failed) removed = true;
        // A cue that asked for its stream meanwhile is served by the next
        // work, unless the stream is open already.
        if (cueAsked || streams.cue) cueStreamWanted = false;
        // Asked for while this work was under way.
        renewing = afresh || Unsettled();
        changed.notify_all();
    }
    // SDL keeps per-thread data (its error text) for every thread that
    // calls it, and frees it only when asked, on that thread.
    SDL_TLSCleanup();
    ended = true;
    changed.notify_all();
}

// Under the lock: an output heard through a stream open now. One whose
// driver loses it silently stays watched once lost, until its music falls
// silent: SDL goes on calling the lost streams of other drivers, and the
// music's next pass reopens the output, but a lost stream of this one is
// never called again.
bool AudioOutput::Device::Watched() const {
    return state == OutputState::Audible && (!removed || (silentLoss && streams.music != 0)) &&
           (streams.cue || streams.music != 0);
}

// Under the lock: the cues' stream of their own, open, with no cue for
// CueLinger.
bool AudioOutput::Device::CueStreamIdle() const {
    return split && streams.cue && cuesPlaying == 0 && !cueStreamWanted &&
           std::chrono::steady_clock::now() - lastCue >= CueLinger;
}

// Under the lock: a server's output whose streams are not yet those asked
// for.
bool AudioOutput::Device::Unsettled() const {
    return split && state == OutputState::Audible && !removed &&
           (musicWanted != (streams.music != 0) || (cueStreamWanted && !streams.cue) ||
            cueStreamStale);
}

// On the output's thread, the cues' stream opened afresh after a cue gave
// up on it: waits until it takes samples, or the output is to close. SDL 2
// waits for a hung server in the close of the stream; SDL 3 closes it at
// once and opens the next on the same hung device, which takes none until
// the server answers. Either way the output stays given up on until then.
void AudioOutput::Device::AwaitBlock() {
    CueChannelDone& done = CueDone();
    std::unique_lock counts(done.mutex);
    const unsigned long before = done.blocksMixed;
    while (
        !done.changed.wait_for(counts, WatchInterval, [&] { return done.blocksMixed != before; })) {
        counts.unlock();
        const bool ending = [&] {
            std::lock_guard lock(mutex);
            return quitting;
        }();
        counts.lock();
        if (ending) return;
    }
}

// Under the lock: on a driver that does not tell of its loss, the music's
// stream is open and SDL has not called it for MusicSilenceLimit. It is
// never paused while open, so SDL owes it a call every buffer.
bool AudioOutput::Device::MusicFellSilent() const {
    if (!silentLoss || streams.music == 0) return false;
    const std::chrono::steady_clock::time_point called{
        std::chrono::steady_clock::duration{musicCalled.load(std::memory_order_relaxed)}};
    return std::chrono::steady_clock::now() - called >= MusicSilenceLimit;
}

// Under the lock, on the output's thread, while no renewal is asked for.
// A music stream fallen silent is lost as well, and the output is renewed
// at once: nothing else would, since the music's passes, which reopen the
// output, end only as SDL calls the stream. Its server is gone or hangs, so
// no caller waits for this renewal: should the server merely hang, the
// renewal ends once it answers, and the output is heard again.
void AudioOutput::Device::Watch(std::unique_lock<std::mutex>& lock) {
    if (MusicFellSilent()) {
        removed = true;
        unwaited = true;
        Renew(true);
        return;
    }
    lock.unlock();
    bool lost = false;
    {
        // Held while the output is open only for a moment, by a cue being
        // loaded, played or freed, or by an output left behind that closes
        // on its own: the next watch asks again.
        std::unique_lock sdl(SdlAudio(), std::try_to_lock);
        if (sdl.owns_lock()) lost = OutputRemoved();
    }
    lock.lock();
    if (lost) removed = true;
}

// Opens SDL's audio with the cues' stream, and the music's own where the
// driver is a server's and `music` asks for it.
OutputState AudioOutput::Device::OpenAnew(bool music, Streams& opened, bool& serverMixes,
                                          bool& silent) {
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event that
    // nobody reads, and the game would ignore kill and Ctrl+C.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A wave file cut short is refused rather than played in part.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    OutputState result = OutputState::Closed;
    if (TryOpen()) {
        const char* driver = SDL_GetCurrentAudioDriver();
        result = driver && std::strcmp(driver, "dummy") == 0 ? OutputState::Silent
                                                             : OutputState::Audible;
        serverMixes = MixesStreams(driver);
        silent = LosesSilently(driver);
    } else {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (TryOpen()) result = OutputState::Standby;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (result == OutputState::Closed) return result;
    opened.cue = true;
    if (!serverMixes)
        Mix_HookMusic(&Device::Music, this);
    else if (music)
        opened = Settle(opened, true, true);
    return result;
}

// Opens and closes the streams of a server's output as asked.
Streams AudioOutput::Device::Settle(Streams now, bool cue, bool music) {
    if (now.music != 0 && !music) {
        SDL_CloseAudioDevice(now.music);
        now.music = 0;
    }
    if (now.cue && !cue) {
        CloseCueStream();
        now.cue = false;
    }
    if (!now.cue && cue) {
        now.cue = OpenCueStream();
        now.failed = now.failed || !now.cue;
    }
    if (now.music == 0 && music) {
        now.music = OpenMusicStream();
        now.failed = now.failed || now.music == 0;
    }
    return now;
}

SDL_AudioDeviceID AudioOutput::Device::OpenMusicStream() {
    SDL_AudioSpec wanted = {};
    wanted.freq = Rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Channels;
    wanted.samples = MusicBufferFrames;
    wanted.callback = &Device::MusicStream;
    wanted.userdata = this;
    const SDL_AudioDeviceID stream = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    musicCalled.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                      std::memory_order_relaxed);
    if (stream != 0) SDL_PauseAudioDevice(stream, 0);
    return stream;
}

void AudioOutput::Device::Music(void* data, Uint8* stream, int bytes) {
    auto* device = static_cast<Device*>(data);
    std::lock_guard lock(device->hookMutex);
    // SDL_mixer hands the hook a block of silence to mix into.
    if (device->hook) device->hook(device->hookData, stream, bytes);
}

// SDL hands its callback whatever the buffer held: the hook, as under
// SDL_mixer, gets silence to mix into.
void AudioOutput::Device::MusicStream(void* data, Uint8* stream, int bytes) {
    static_cast<Device*>(data)->musicCalled.store(
        std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    Music(data, stream, bytes);
}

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

AudioOutput::AudioOutput() : device_(std::make_shared<Device>()) {}

AudioOutput::~AudioOutput() {
    Device& device = *device_;
    std::unique_lock lock(device.mutex);
    if (!device.thread.joinable()) return;
    device.quitting = true;
    device.changed.notify_all();
    // Even a server that stalls only now must not hold the game's end.
    const bool stuck = ((device.givenUp || device.unwaited) && device.renewing) ||
                       !device.changed.wait_for(lock, StartLimit, [&] { return device.ended; });
    lock.unlock();
    if (stuck)
        device.thread.detach();
    else
        device.thread.join();
}

bool AudioOutput::Open() {
    // A lost output goes on taking samples into nowhere, and a standby one
    // is never heard: either gives way to a fresh open of the real one. A
    // try that fails costs a tenth of a second or more, so a standby output
    // tries again only now and then.
    Device& device = *device_;
    std::unique_lock lock(device.mutex);
    if (!device.renewing) {
        const bool retry = device.state == OutputState::Standby &&
                           std::chrono::steady_clock::now() - device.standbySince >= RetryInterval;
        if (device.state == OutputState::Closed || retry ||
            (device.state == OutputState::Audible && device.removed))
            device.Renew(true);
    }
    device.Await(lock);
    return device.renewing || device.state != OutputState::Closed;
}

bool AudioOutput::Audible() const {
    std::lock_guard lock(device_->mutex);
    return !device_->renewing && device_->state == OutputState::Audible;
}

void AudioOutput::PlayAndWait(const std::function<ChunkPtr()>& load) {
    Device& device = *device_;
    CueChannelDone& done = CueDone();
    ChunkPtr chunk;
    unsigned long finishedBefore = 0;
    unsigned long mixedBefore = 0;
    if (!Audible() || !device.TakeCueStream()) return;
    struct Release {
        Device& device;
        ~Release() { device.ReleaseCueStream(); }
    };
    const Release release = {device};
    {
        // SDL_mixer loads a chunk in the format of the open device, and
        // plays and frees it under the device's lock: all three happen
        // between an open and a close. A renewal begun since the check
        // above holds the cue no longer than an open may take.
        const std::unique_lock sdl(SdlAudio(), StartLimit);
        if (!sdl.owns_lock() || !device.CueStreamReady()) return;
        chunk = load();
        if (!chunk) return;
        {
            std::lock_guard counts(done.mutex);
            finishedBefore = done.finished;
            mixedBefore = done.blocksMixed;
        }
        if (Mix_PlayChannel(CueChannel, chunk.get(), 0) < 0) {
            chunk.reset();
            return;
        }
    }
    std::unique_lock lock(done.mutex);
    // The cue's length counts from the first block that holds it. A lost
    // output goes on mixing, so this bounds the wait then as well.
    const auto ended = [&] { return done.finished != finishedBefore; };
    const bool started = done.changed.wait_for(
        lock, StartLimit, [&] { return ended() || done.blocksMixed != mixedBefore; });
    const bool heard =
        started &&
        done.changed.wait_for(lock, Duration(chunk->alen) + std::chrono::milliseconds(500), ended);
    lock.unlock();
    if (!heard) {
        // A stalled server, before the cue's first block or in the middle of
        // it: an output that takes samples, even a lost one, mixes the whole
        // cue in its time. Nothing more of SDL's is called on this thread for
        // it. The output's thread closes it, which returns only once the
        // server answers again or is gone, and opens it afresh.
        std::lock_guard giving(device.mutex);
        device.Leave(std::move(chunk));
        return;
    }
    // The mixer is done with the chunk when its last samples enter the
    // device's buffer; they are heard one buffer later.
    std::this_thread::sleep_for(Duration(0, BufferFrames));
    device.Free(std::move(chunk));
}

void AudioOutput::HookMusic(void (*hook)(void*, Uint8*, int), void* data) {
    Device& device = *device_;
    {
        std::lock_guard lock(device.hookMutex);
        device.hook = hook;
        device.hookData = data;
    }
    // A server's output opens the music's stream, or closes it, on its
    // thread.
    std::lock_guard lock(device.mutex);
    device.musicWanted = hook != nullptr;
    if (!device.renewing && device.Unsettled()) device.Renew(false);
}

} // namespace fifteen
