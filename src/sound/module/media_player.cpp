#include "audio_output.h"
#include "kept_pass.h"
#include "packed_pass.h"
#include "piece_soundfont.h"
#include "sound.h"
#include "sound/program/music_checks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fluidsynth.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <span>

namespace fifteen {

namespace {

template <typename T, void (*Delete)(T*)> struct FluidDeleter {
    void operator()(T* p) const { Delete(p); }
};
using SettingsPtr =
    std::unique_ptr<fluid_settings_t, FluidDeleter<fluid_settings_t, delete_fluid_settings>>;
// Counts the synthesizers alive, so that the player can report one released.
std::atomic<int> Synthesizers = 0;
struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const {
        delete_fluid_synth(synth);
        --Synthesizers;
    }
};
using SynthPtr = std::unique_ptr<fluid_synth_t, SynthDeleter>;
using PlayerPtr =
    std::unique_ptr<fluid_player_t, FluidDeleter<fluid_player_t, delete_fluid_player>>;

// The game has no log: the synthesizer's messages would only go to stderr.
void SilenceFluidLog() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

enum class SynthStart { Started, NoSynth, NoSoundfont };

// A synthesizer set up for the game's music, its soundfont loaded when
// `result` says it started.
struct ReadySynth {
    SynthStart result = SynthStart::NoSynth;
    SettingsPtr settings;
    SynthPtr synth;
};

ReadySynth StartSynth(const CheckedMusic& music) {
    SilenceFluidLog();
    ReadySynth ready;
    ready.settings.reset(NewMusicSettings());
    if (!ready.settings) return ready;
    ready.synth.reset(new_fluid_synth(ready.settings.get()));
    if (!ready.synth) return ready;
    ++Synthesizers;
    if (LoadPieceSoundfont(ready.synth.get(), ready.settings.get(), music.midi, music.soundfont) ==
        SoundfontLoad::Failed) {
        ready.synth.reset();
        ready.result = SynthStart::NoSoundfont;
        return ready;
    }
    ready.result = SynthStart::Started;
    return ready;
}

// The music on a started synthesizer, rendered into the shared output by
// the mixer's music hook on the audio thread.
class SynthMusic final : public StartedMusic {
  public:
    SynthMusic(CheckedMusic music, PlayEnded ended);
    ~SynthMusic() override;
    SynthMusic(const SynthMusic&) = delete;
    SynthMusic& operator=(const SynthMusic&) = delete;

    void Play(int startMs, bool bringBackOutput) noexcept override;

  private:
    // Where the current play is: the synthesizer's player loads the file
    // during its first rendered block and cannot seek before, so a play
    // starts by rendering one short block that is not heard, then seeks.
    // A play of the pass already kept replays its samples instead.
    // Failed once the synthesizer could not play the piece: from then on
    // the music is silent, and its end has reported why.
    enum class Phase { Idle, Loading, Playing, Replaying, Failed };
    // What a block did to the play.
    enum class Block { Going, Ended, Failed };
    // Below this the synthesizer's dither alone is heard: a pass that never
    // rises above it plays no sound (a soundfont with no instrument the
    // piece asks for, notes that never sound).
    static constexpr int SilenceLevel = 16;
    static constexpr int LoadingFrames = 64;
    // Named on its own: clang-format 14 reads a product inside template
    // brackets as a pointer type, and 19 does not.
    static constexpr std::size_t LoadingSamples =
        static_cast<std::size_t>(LoadingFrames) * AudioOutput::Channels;
    // The longest pass whose samples are kept: packed while the synthesizer
    // lives (about 5 MB a minute), then plain (10 MB a minute), they take
    // less memory than a synthesizer with a large soundfont. A longer pass
    // is rendered afresh every time.
    static constexpr int LongestKeptSeconds = 120;
    // How much of the kept pass is unpacked with each block played: the
    // whole pass in a few seconds after it is kept, at under a millisecond
    // a block.
    static constexpr std::size_t UnpackedFramesPerBlock = 8 * PackedPass::BlockFrames;

    // The synthesizer's parts, released together once a pass is kept; only
    // ever moved into an empty one, as the parts must go in reverse order.
    struct Synthesizer {
        SettingsPtr settings;
        SynthPtr synth;
        PlayerPtr player;
    };

    bool PlayAndRelease(int startMs, bool release);
    int PassStartMs(int startMs) const;
    bool StartPlay();
    void StartReplay(const KeptPass& kept);
    Block RenderPass(Uint8* stream, int frames);
    bool Replay(KeptPass& kept, Uint8* stream, int frames);
    Block Render(Uint8* stream, int bytes);
    static void Hook(void* data, Uint8* stream, int bytes) noexcept;
    static int OnMidiEvent(void* data, fluid_midi_event_t* event);

    const CheckedMusic music_;
    const PlayEnded ended_;
    std::shared_ptr<AudioOutput> output_;

    // Shared with the audio thread.
    std::mutex mutex_;
    Synthesizer synthesizer_;
    // Let go of on the audio thread; freed on the caller's, where it may
    // take its time.
    Synthesizer released_;
    int startMs_ = 0;
    // A play asked for and not yet begun: the audio thread begins it with
    // its next block.
    bool playWanted_ = false;
    Phase phase_ = Phase::Idle;
    std::int64_t seekTick_ = 0;
    long framesPlayed_ = 0;
    // The loudest sample of the live pass so far.
    int passPeak_ = 0;
    // Why the synthesizer cannot play the piece, once it cannot.
    enum class Failure { Synthesizer, Silence };
    Failure failure_ = Failure::Synthesizer;
    // The samples of the pass being rendered, while it may still be kept.
    std::optional<PackedPass> pass_;
    int passStartMs_ = 0;
    // The pass rendered once and played again from then on. It is kept
    // packed while the synthesizer is alive beside it, then unpacked a
    // little with every block played: from then on a pass is a plain copy.
    std::optional<KeptPass> kept_;
    int keptStartMs_ = 0;
    // Where the play of the kept pass stands.
    std::size_t replayFrame_ = 0;
};

// The slow part of opening the music: tens of milliseconds for a small
// soundfont, far more for a large one, then the output's open.
SynthMusic::SynthMusic(CheckedMusic music, PlayEnded ended)
    : music_(std::move(music)), ended_(std::move(ended)) {
    ReadySynth ready = StartSynth(music_);
    if (ready.result != SynthStart::Started)
        throw EMCIDeviceError(OpenFailure(
            music_.fileName, ready.result == SynthStart::NoSoundfont
                                 ? "the soundfont " + music_.soundfont + " cannot be loaded"
                                 : "the MIDI synthesizer cannot be started"));
    output_ = AudioOutput::Shared();
    if (!output_->Open())
        throw EMCIDeviceError(OpenFailure(music_.fileName, "there is no sound output"));
    synthesizer_.settings = std::move(ready.settings);
    synthesizer_.synth = std::move(ready.synth);
    output_->HookMusic(&SynthMusic::Hook, this);
}

SynthMusic::~SynthMusic() {
    if (output_) output_->HookMusic(nullptr, nullptr);
}

void SynthMusic::Play(int startMs, bool bringBackOutput) noexcept {
    try {
        if (bringBackOutput) output_->Open();
        if (!PlayAndRelease(startMs, bringBackOutput)) return;
    } catch (...) {
        // An output that cannot be brought back (no thread to open it on,
        // say) leaves this pass unheard; the next one tries again.
        return;
    }
    // The soundfont's samples were many small blocks, which the allocator
    // keeps for the process unless told to give them back.
    malloc_trim(0);
}

// True when it freed the synthesizer the audio thread let go of: here, on
// the caller's own thread, where that may take its time.
bool SynthMusic::PlayAndRelease(int startMs, bool release) {
    // Destroyed after the lock, in the reverse order of its parts.
    Synthesizer released;
    std::lock_guard lock(mutex_);
    startMs_ = startMs;
    playWanted_ = true;
    if (release) released = std::move(released_);
    return released.synth != nullptr;
}

// Where a play from `startMs` starts in the piece: at its start, when that
// lies at or past the end.
int SynthMusic::PassStartMs(int startMs) const {
    return startMs < music_.timing.LengthMilliseconds() ? startMs : 0;
}

// A fresh player for every play: it starts from the top of the file with the
// synthesizer reset, whatever the previous play left behind. On the audio
// thread, under the lock. False when the synthesizer's player cannot start.
bool SynthMusic::StartPlay() {
    if (kept_) {
        StartReplay(*kept_);
        return true;
    }
    Synthesizer& s = synthesizer_;
    s.player.reset(new_fluid_player(s.synth.get()));
    phase_ = Phase::Idle;
    pass_.reset();
    if (!s.player ||
        fluid_player_add_mem(s.player.get(), music_.midi.data(), music_.midi.size()) != FLUID_OK ||
        fluid_player_set_playback_callback(s.player.get(), &OnMidiEvent, this) != FLUID_OK ||
        fluid_player_play(s.player.get()) != FLUID_OK)
        return false;
    passStartMs_ = PassStartMs(startMs_);
    seekTick_ = music_.timing.TickAt(passStartMs_);
    framesPlayed_ = 0;
    passPeak_ = 0;
    phase_ = seekTick_ == 0 ? Phase::Playing : Phase::Loading;
    // Kept when it is short enough.
    const double seconds =
        std::max(1.0, (music_.timing.LengthMilliseconds() - passStartMs_) / 1000.0);
    if (seconds <= LongestKeptSeconds) pass_.emplace();
    return true;
}

// A play of the kept pass, from where `startMs_` lies in it: its start for
// the pass's own start, or one before it.
void SynthMusic::StartReplay(const KeptPass& kept) {
    const double intoPass = std::max(0, PassStartMs(startMs_) - keptStartMs_) / 1000.0;
    replayFrame_ = std::min(static_cast<std::size_t>(intoPass * AudioOutput::Rate), kept.Frames());
    phase_ = Phase::Replaying;
}

// The player's events on their way to the synthesizer, on the audio thread
// inside Render. The block that loads the file plays the notes at its start,
// and their echo in the reverb would outlast the seek: no note starts before
// the seek.
int SynthMusic::OnMidiEvent(void* data, fluid_midi_event_t* event) {
    auto* self = static_cast<SynthMusic*>(data);
    const bool noteOn =
        fluid_midi_event_get_type(event) == 0x90 && fluid_midi_event_get_velocity(event) > 0;
    if (self->phase_ == Phase::Loading && noteOn) return FLUID_OK;
    return fluid_synth_handle_midi_event(self->synthesizer_.synth.get(), event);
}

// Renders one block of a live pass into `stream`; Ended when this block
// ended the play. A pass that ends whole is kept, and the synthesizer is let
// go of: every later pass replays the kept samples. A synthesizer that
// cannot render or seek, or a pass that plays no sound, fails the music:
// every later pass would be the same silence.
SynthMusic::Block SynthMusic::RenderPass(Uint8* stream, int frames) {
    Synthesizer& s = synthesizer_;
    const auto samples = std::span(reinterpret_cast<std::int16_t*>(stream),
                                   static_cast<std::size_t>(frames) * AudioOutput::Channels);
    const auto fail = [&](Failure cause) {
        std::fill(samples.begin(), samples.end(), std::int16_t{0});
        failure_ = cause;
        phase_ = Phase::Failed;
        return Block::Failed;
    };
    if (phase_ == Phase::Loading) {
        std::array<std::int16_t, LoadingSamples> unheard = {};
        if (fluid_synth_write_s16(s.synth.get(), LoadingFrames, unheard.data(), 0, 2,
                                  unheard.data(), 1, 2) != FLUID_OK ||
            fluid_player_seek(s.player.get(), static_cast<int>(seekTick_)) != FLUID_OK)
            return fail(Failure::Synthesizer);
        phase_ = Phase::Playing;
    }
    if (fluid_synth_write_s16(s.synth.get(), frames, stream, 0, 2, stream, 1, 2) != FLUID_OK)
        return fail(Failure::Synthesizer);
    if (phase_ != Phase::Playing) return Block::Going;
    for (const std::int16_t sample : samples)
        passPeak_ = std::max(passPeak_, std::abs(int{sample}));
    framesPlayed_ += frames;
    if (pass_) {
        pass_->Append({reinterpret_cast<const std::int16_t*>(stream),
                       static_cast<std::size_t>(frames) * AudioOutput::Channels});
        if (pass_->Frames() > std::size_t{LongestKeptSeconds} * AudioOutput::Rate) pass_.reset();
    }
    // The player calls itself done only seconds after the last tick, while
    // it lets notes ring out; the loop must start again at the last tick.
    const bool ended = fluid_player_get_status(s.player.get()) == FLUID_PLAYER_DONE ||
                       fluid_player_get_current_tick(s.player.get()) >= music_.timing.LengthTicks();
    if (!ended || framesPlayed_ < AudioOutput::Rate) return Block::Going;
    if (passPeak_ < SilenceLevel) return fail(Failure::Silence);
    phase_ = Phase::Idle;
    if (pass_) {
        pass_->Finish();
        kept_.emplace(std::move(*pass_));
        pass_.reset();
        keptStartMs_ = passStartMs_;
        released_ = std::move(synthesizer_);
    }
    return Block::Ended;
}

// Copies the next block of the kept pass; true when it ended the play.
bool SynthMusic::Replay(KeptPass& kept, Uint8* stream, int frames) {
    kept.Unpack(UnpackedFramesPerBlock);
    const std::span samples(reinterpret_cast<std::int16_t*>(stream),
                            static_cast<std::size_t>(frames) * AudioOutput::Channels);
    const std::size_t count = kept.Read(replayFrame_, samples);
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(count), samples.end(), std::int16_t{0});
    replayFrame_ += count / AudioOutput::Channels;
    if (replayFrame_ < kept.Frames()) return false;
    phase_ = Phase::Idle;
    return true;
}

// Fills one block of `stream`, and says what it did to the play.
SynthMusic::Block SynthMusic::Render(Uint8* stream, int bytes) {
    const int frames = bytes / AudioOutput::BytesPerFrame;
    std::lock_guard lock(mutex_);
    if (playWanted_ && phase_ != Phase::Failed) {
        playWanted_ = false;
        if (!StartPlay()) {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
            failure_ = Failure::Synthesizer;
            phase_ = Phase::Failed;
            return Block::Failed;
        }
    }
    if (phase_ == Phase::Replaying && kept_)
        return Replay(*kept_, stream, frames) ? Block::Ended : Block::Going;
    if (phase_ == Phase::Failed || !synthesizer_.synth || !synthesizer_.player) {
        // Between passes once the synthesizer is gone, and before the first
        // play: the hook runs as soon as the output has it, and the
        // synthesizer dithers even its silence, which would be heard ahead
        // of the pass and be no part of the pass kept.
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        return Block::Going;
    }
    return RenderPass(stream, frames);
}

// Called by SDL's audio thread, where nothing may be raised.
void SynthMusic::Hook(void* data, Uint8* stream, int bytes) noexcept {
    auto* self = static_cast<SynthMusic*>(data);
    try {
        // Sent outside the lock, so that the handler may start the next play.
        const Block block = self->Render(stream, bytes);
        if (block == Block::Ended) self->ended_(std::nullopt);
        // The cause is read once the play has failed, when nothing changes
        // it any more.
        if (block == Block::Failed)
            self->ended_(
                OpenFailure(self->music_.fileName,
                            self->failure_ == Failure::Silence
                                ? "it plays no sound with the soundfont " + self->music_.soundfont
                                : "the MIDI synthesizer cannot play it"));
    } catch (...) {
        // Whatever failed (memory that ran out, say): this block is silent.
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
    }
}

} // namespace

int RunningSynthesizers() {
    return Synthesizers.load();
}

std::unique_ptr<StartedMusic> StartMusicInPlace(CheckedMusic music, PlayEnded ended) {
    std::unique_ptr<StartedMusic> started;
    std::exception_ptr failure;
    try {
        started = std::make_unique<SynthMusic>(std::move(music), std::move(ended));
    } catch (...) {
        failure = std::current_exception();
    }
    // SDL keeps per-thread data (its error text) for every thread that
    // calls it, and frees it only when asked, on that thread.
    SDL_TLSCleanup();
    if (failure) std::rethrow_exception(failure);
    return started;
}

MediaPlayer::MediaPlayer(std::vector<std::string> soundfonts)
    : DeferredStartMusic(std::move(soundfonts),
                         [](const std::stop_token&, CheckedMusic music, PlayEnded ended) {
                             return StartMusicInPlace(std::move(music), std::move(ended));
                         }) {}

} // namespace fifteen
