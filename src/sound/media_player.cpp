#include "audio_output.h"
#include "music_checks.h"
#include "sound.h"

#include <array>
#include <cstring>
#include <fluidsynth.h>
#include <mutex>
#include <optional>
#include <thread>

namespace fifteen {

namespace {

template <typename T, void (*Delete)(T*)> struct FluidDeleter {
    void operator()(T* p) const { Delete(p); }
};
using SettingsPtr =
    std::unique_ptr<fluid_settings_t, FluidDeleter<fluid_settings_t, delete_fluid_settings>>;
using SynthPtr = std::unique_ptr<fluid_synth_t, FluidDeleter<fluid_synth_t, delete_fluid_synth>>;
using PlayerPtr =
    std::unique_ptr<fluid_player_t, FluidDeleter<fluid_player_t, delete_fluid_player>>;

// The game has no log: the synthesizer's messages would only go to stderr.
void SilenceFluidLog() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

constexpr double MusicGain = 0.5;

enum class SynthStart { Started, NoSynth, NoSoundfont };

// A synthesizer set up for the game's music, its soundfont loaded when
// `result` says it started.
struct ReadySynth {
    SynthStart result = SynthStart::NoSynth;
    SettingsPtr settings;
    SynthPtr synth;
};

// The slow part of opening the music: tens of milliseconds for a small
// soundfont, far more for a large one. It runs on a thread of its own, never
// on the caller's.
ReadySynth StartSynth(const std::string& soundfont) {
    SilenceFluidLog();
    ReadySynth ready;
    ready.settings.reset(new_fluid_settings());
    if (!ready.settings) return ready;
    fluid_settings_setstr(ready.settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(ready.settings.get(), "synth.dynamic-sample-loading", 1);
    fluid_settings_setnum(ready.settings.get(), "synth.sample-rate", AudioOutput::Rate);
    // The synthesizer's default gain leaves a General MIDI piece far below
    // the cues; this brings it up to a background level without clipping.
    fluid_settings_setnum(ready.settings.get(), "synth.gain", MusicGain);
    ready.synth.reset(new_fluid_synth(ready.settings.get()));
    if (!ready.synth) return ready;
    if (fluid_synth_sfload(ready.synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        ready.synth.reset();
        ready.result = SynthStart::NoSoundfont;
        return ready;
    }
    ready.result = SynthStart::Started;
    return ready;
}

} // namespace

struct MediaPlayer::Impl {
    // Where the current play is: the synthesizer's player loads the file
    // during its first rendered block and cannot seek before, so a play
    // starts by rendering one short block that is not heard, then seeks.
    enum class Phase { Idle, Loading, Playing };
    static constexpr int LoadingFrames = 64;
    // Named on its own: clang-format 14 reads a product inside template
    // brackets as a pointer type, and 19 does not.
    static constexpr std::size_t LoadingSamples =
        static_cast<std::size_t>(LoadingFrames) * AudioOutput::Channels;

    std::vector<std::string> soundfonts;

    // Set by a successful open, until the close.
    std::shared_ptr<AudioOutput> output;
    std::vector<std::uint8_t> midi;
    std::optional<MidiTiming> timing;
    std::string fileName;
    std::thread starter;

    // Shared with the starter and the audio thread, under `mutex`.
    std::mutex mutex;
    std::function<void()> notify;
    int startMs = 0;
    SettingsPtr settings;
    SynthPtr synth;
    // What went wrong in the synthesizer's start; `failureEnded` once the
    // play that waited for it has been reported ended.
    std::optional<std::string> failure;
    bool failureEnded = false;
    bool closing = false;
    // Set once the starter has opened the output and hooked the music in.
    bool outputOpen = false;
    // A play asked for and not yet begun: the audio thread begins it with
    // its next block once the synthesizer is ready.
    bool playWanted = false;
    PlayerPtr player;
    Phase phase = Phase::Idle;
    std::int64_t seekTick = 0;
    long framesPlayed = 0;

    bool IsOpen() const { return output != nullptr; }
    void Start(const std::string& soundfont);
    void Adopt(const std::string& soundfont, ReadySynth ready);
    void StartPlay();
    std::function<void()> Render(Uint8* stream, int bytes);
    static void Hook(void* data, Uint8* stream, int bytes);
    static int OnMidiEvent(void* data, fluid_midi_event_t* event);
    void Close();
};

namespace {

// True on the player's own threads while they send an end notification. A
// play started from there must not reopen the output the audio thread runs
// on, nor raise into the thread that sent it: a failure waits for the next
// Play from the caller's own thread.
thread_local bool Notifying = false;

// Sends `ended`, when there is one, as a notification.
void SendEnd(const std::function<void()>& ended) {
    if (!ended) return;
    const bool outer = Notifying;
    Notifying = true;
    ended();
    Notifying = outer;
}

} // namespace

// Starts the synthesizer on a thread of its own, then opens the output, so
// that the open returns at once.
void MediaPlayer::Impl::Start(const std::string& soundfont) {
    starter = std::thread([this, soundfont] {
        Adopt(soundfont, StartSynth(soundfont));
        // SDL keeps per-thread data (its error text) for every thread that
        // calls it, and frees it only when asked, on that thread.
        SDL_TLSCleanup();
    });
}

// On the starter thread: the synthesizer is ready and the output open, or
// the reason they are not is kept for the next Play to raise. A play that
// waits for a synthesizer that never comes ends at once.
void MediaPlayer::Impl::Adopt(const std::string& soundfont, ReadySynth ready) {
    const bool playable = ready.result == SynthStart::Started && output->Open();
    if (playable) {
        {
            std::lock_guard lock(mutex);
            settings = std::move(ready.settings);
            synth = std::move(ready.synth);
            outputOpen = true;
        }
        output->HookMusic(&Impl::Hook, this);
        return;
    }
    std::function<void()> ended;
    {
        std::lock_guard lock(mutex);
        failure = OpenFailure(fileName, ready.result == SynthStart::NoSoundfont
                                            ? "the soundfont " + soundfont + " cannot be loaded"
                                        : ready.result == SynthStart::NoSynth
                                            ? "the MIDI synthesizer cannot be started"
                                            : "there is no sound output");
        if (playWanted && !closing) {
            playWanted = false;
            failureEnded = true;
            ended = notify;
        }
    }
    SendEnd(ended);
}

// A fresh player for every play: it starts from the top of the file with the
// synthesizer reset, whatever the previous play left behind. On the audio
// thread, under the lock.
void MediaPlayer::Impl::StartPlay() {
    player.reset(new_fluid_player(synth.get()));
    phase = Phase::Idle;
    if (!timing || !player ||
        fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_set_playback_callback(player.get(), &OnMidiEvent, this) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK)
        return;
    const bool startsInPiece = startMs < timing->LengthMilliseconds();
    seekTick = startsInPiece ? timing->TickAt(startMs) : 0;
    framesPlayed = 0;
    phase = seekTick == 0 ? Phase::Playing : Phase::Loading;
}

// The player's events on their way to the synthesizer, on the audio thread
// inside Render. The block that loads the file plays the notes at its start,
// and their echo in the reverb would outlast the seek: no note starts before
// the seek.
int MediaPlayer::Impl::OnMidiEvent(void* data, fluid_midi_event_t* event) {
    auto* self = static_cast<Impl*>(data);
    const bool noteOn =
        fluid_midi_event_get_type(event) == 0x90 && fluid_midi_event_get_velocity(event) > 0;
    if (self->phase == Phase::Loading && noteOn) return FLUID_OK;
    return fluid_synth_handle_midi_event(self->synth.get(), event);
}

// Renders one block into `stream`; returns the end notification to send when
// this block ended the play. Silence until the synthesizer is ready.
std::function<void()> MediaPlayer::Impl::Render(Uint8* stream, int bytes) {
    const int frames = bytes / AudioOutput::BytesPerFrame;
    std::lock_guard lock(mutex);
    if (!synth) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        return {};
    }
    if (playWanted) {
        playWanted = false;
        StartPlay();
    }
    if (phase == Phase::Loading) {
        std::array<std::int16_t, LoadingSamples> unheard = {};
        fluid_synth_write_s16(synth.get(), LoadingFrames, unheard.data(), 0, 2, unheard.data(), 1,
                              2);
        if (fluid_player_seek(player.get(), static_cast<int>(seekTick)) != FLUID_OK) {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
            return {};
        }
        phase = Phase::Playing;
    }
    fluid_synth_write_s16(synth.get(), frames, stream, 0, 2, stream, 1, 2);
    if (phase != Phase::Playing) return {};
    framesPlayed += frames;
    // The player calls itself done only seconds after the last tick, while
    // it lets notes ring out; the loop must start again at the last tick.
    const bool ended = fluid_player_get_status(player.get()) == FLUID_PLAYER_DONE ||
                       fluid_player_get_current_tick(player.get()) >= timing->LengthTicks();
    if (!ended || framesPlayed < AudioOutput::Rate) return {};
    phase = Phase::Idle;
    return closing ? nullptr : notify;
}

void MediaPlayer::Impl::Hook(void* data, Uint8* stream, int bytes) {
    auto* self = static_cast<Impl*>(data);
    // Sent outside the lock, so that the handler may start the next play.
    SendEnd(self->Render(stream, bytes));
}

// Waits for a synthesizer still starting: only a close that comes within
// the first moments after the open can meet one.
void MediaPlayer::Impl::Close() {
    if (!IsOpen()) return;
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    if (starter.joinable()) starter.join();
    output->HookMusic(nullptr, nullptr);
    std::lock_guard lock(mutex);
    player.reset();
    synth.reset();
    settings.reset();
    failure.reset();
    failureEnded = false;
    closing = false;
    outputOpen = false;
    playWanted = false;
    phase = Phase::Idle;
    output.reset();
}

MediaPlayer::MediaPlayer(std::vector<std::string> soundfonts) : impl_(std::make_unique<Impl>()) {
    impl_->soundfonts = std::move(soundfonts);
}

MediaPlayer::~MediaPlayer() {
    impl_->Close();
}

void MediaPlayer::Open(const std::string& fileName) {
    impl_->Close();
    CheckedMusic music = CheckMusic(fileName, impl_->soundfonts);
    impl_->midi = std::move(music.midi);
    impl_->timing = std::move(music.timing);
    impl_->fileName = fileName;
    impl_->output = AudioOutput::Shared();
    impl_->Start(music.soundfont);
}

void MediaPlayer::SetTimeFormatMilliseconds() {
    // Milliseconds are the only unit this player knows; the call stays so
    // that the game reads as it plays.
}

void MediaPlayer::SetStartPosition(int milliseconds) {
    std::lock_guard lock(impl_->mutex);
    impl_->startMs = milliseconds;
}

void MediaPlayer::Play() {
    if (!impl_->IsOpen()) return;
    std::unique_lock lock(impl_->mutex);
    // Each pass brings back an output that was lost meanwhile, so the music
    // returns after a sound server's restart even when no cue is played.
    if (impl_->outputOpen && !Notifying) {
        lock.unlock();
        impl_->output->Open();
        lock.lock();
    }
    if (impl_->failure && impl_->failureEnded) {
        if (Notifying) return;
        const std::string failure = std::move(impl_->failure).value_or(std::string());
        lock.unlock();
        impl_->Close();
        throw EMCIDeviceError(failure);
    }
    if (impl_->failure) {
        // The synthesizer failed before this play: it ends at once, and the
        // next Play raises the cause, as it would have a moment later.
        impl_->failureEnded = true;
        const auto ended = impl_->notify;
        lock.unlock();
        SendEnd(ended);
        return;
    }
    impl_->playWanted = true;
}

void MediaPlayer::SetOnNotify(std::function<void()> notify) {
    std::lock_guard lock(impl_->mutex);
    impl_->notify = std::move(notify);
}

} // namespace fifteen
