#include "synth_music.h"

#include "audio_output.h"
#include "kept_pass.h"
#include "piece_soundfont.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fluidsynth.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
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
    if (LoadPieceSoundfont(ready.synth.get(), ready.settings.get(), music.midi, music.soundfont) ==
        SoundfontLoad::Failed) {
        ready.synth.reset();
        ready.result = SynthStart::NoSoundfont;
        return ready;
    }
    // Reading the soundfont and cutting it down took far more than the
    // synthesizer keeps, in this thread's own arena, which the allocator
    // keeps for the process unless told to give it back.
    malloc_trim(0);
    ready.result = SynthStart::Started;
    return ready;
}

// The music on a started synthesizer, rendered into the shared output by
// the mixer's music hook on the audio thread. The first pass that plays
// through is kept, encoded as it is rendered, and the synthesizer is then
// released: every later pass is that one decoded again. The audio thread
// allocates and frees none of it: the keeper, a thread of the music's own,
// sets the encoder up, ends it, and frees the synthesizer.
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
    // Where the encoder of the pass to be kept is, and so who may use it:
    // the audio thread while it is Ready or Encoding, the keeper while it is
    // Finishing or Restarting. None once a pass is kept, or when none can be.
    enum class Encoder { None, Ready, Encoding, Finishing, Restarting };
    // Below this the synthesizer's dither alone is heard: a pass that never
    // rises above it plays no sound (a soundfont with no instrument the
    // piece asks for, notes that never sound).
    static constexpr int SilenceLevel = 16;
    static constexpr int LoadingFrames = 64;
    // Named on its own: clang-format 14 reads a product inside template
    // brackets as a pointer type, and 19 does not.
    static constexpr std::size_t LoadingSamples =
        static_cast<std::size_t>(LoadingFrames) * AudioOutput::Channels;
    // The longest piece whose pass is kept: encoded, about 5 MB a minute.
    // A longer one is rendered afresh every time.
    static constexpr int LongestKeptMs = 10 * 60 * 1000;
    // What a pass may last beyond the piece: the block that reaches the
    // piece's end, however long the output's blocks are. Only address space
    // is claimed for it.
    static constexpr int PassSlackMs = 10000;
    // How often the keeper moves the pass encoded so far out to its file,
    // and so how much it moves at a time: 80 to 120 KB a second of music.
    static constexpr std::chrono::seconds SpillInterval{1};
    // Where that file is made: on disk, as the system's folder for
    // temporary files that need not fit in memory. Where it lies in memory
    // after all, the pass stays in the game's.
    static constexpr const char* SpillFolder = "/var/tmp";
    // How long a block waits for the keeper to end the encoding: a
    // millisecond or so, once, at the end of the first pass, well within a
    // block's time. Only a keeper held up longer leaves that block silent.
    static constexpr std::chrono::milliseconds KeeperWait{10};

    // The synthesizer's parts, released together once a pass is kept; only
    // ever moved into an empty one, as the parts must go in reverse order.
    struct Synthesizer {
        SettingsPtr settings;
        SynthPtr synth;
        PlayerPtr player;
    };

    void StartKeeping();
    void Keep(const std::stop_token& stop);
    int PassStartMs(int startMs) const;
    bool StartPlay();
    void StartReplay();
    Block RenderPass(Uint8* stream, int frames);
    bool Replay(Uint8* stream, int frames);
    Block Render(Uint8* stream, int bytes);
    static void Hook(void* data, Uint8* stream, int bytes) noexcept;
    static int OnMidiEvent(void* data, fluid_midi_event_t* event);

    const CheckedMusic music_;
    const PlayEnded ended_;
    // The causes a play may end with, made before the audio thread needs
    // one.
    const std::optional<std::string> synthesizerFailure_;
    const std::optional<std::string> silenceFailure_;
    std::shared_ptr<AudioOutput> output_;

    // Shared with the audio thread and the keeper.
    std::mutex mutex_;
    std::condition_variable_any keeperWanted_;
    std::condition_variable keeperDone_;
    Synthesizer synthesizer_;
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
    std::unique_ptr<PassEncoder> encoder_;
    Encoder encoderAt_ = Encoder::None;
    int passStartMs_ = 0;
    // The pass rendered once and played again from then on.
    std::unique_ptr<KeptPass> kept_;
    int keptStartMs_ = 0;
    // Where the play of the kept pass stands.
    std::size_t replayFrame_ = 0;
    // Last, so that it stops first.
    std::jthread keeper_;
};

// The slow part of opening the music: tens of milliseconds for a small
// soundfont, far more for a large one, then the output's open.
SynthMusic::SynthMusic(CheckedMusic music, PlayEnded ended)
    : music_(std::move(music)), ended_(std::move(ended)),
      synthesizerFailure_(OpenFailure(music_.fileName, "the MIDI synthesizer cannot play it")),
      silenceFailure_(OpenFailure(music_.fileName,
                                  "it plays no sound with the soundfont " + music_.soundfont)) {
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
    StartKeeping();
    output_->HookMusic(&SynthMusic::Hook, this);
}

SynthMusic::~SynthMusic() {
    if (output_) output_->HookMusic(nullptr, nullptr);
}

// Sets the encoder up for the first pass, and the keeper beside it. Without
// either every pass is rendered, as one of a piece too long to keep.
void SynthMusic::StartKeeping() {
    const double length = music_.timing.LengthMilliseconds();
    if (length > LongestKeptMs) return;
    try {
        const auto frames = static_cast<std::size_t>((std::max(length, 1000.0) + PassSlackMs) *
                                                     AudioOutput::Rate / 1000);
        encoder_ = std::make_unique<PassEncoder>(frames, SpillFile::In(SpillFolder));
        // Set before the keeper starts, which reads it under the lock.
        encoderAt_ = Encoder::Ready;
        keeper_ = std::jthread([this](const std::stop_token& stop) { Keep(stop); });
    } catch (...) {
        encoderAt_ = Encoder::None;
        encoder_.reset();
    }
}

// The keeper: once a pass has played through, it ends its encoding, hands
// the kept pass to the audio thread and frees the synthesizer; for a pass
// that could not be kept, it sets the encoder up again for the next one.
// While a pass is encoded it moves it out to its file every SpillInterval.
void SynthMusic::Keep(const std::stop_token& stop) {
    const auto wanted = [this] {
        return encoderAt_ == Encoder::Finishing || encoderAt_ == Encoder::Restarting;
    };
    while (true) {
        // The keeper holds the encoder while it works on it.
        std::unique_ptr<PassEncoder> encoder;
        bool finishing = false;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                const bool wasEncoding = encoderAt_ == Encoder::Encoding;
                if (wasEncoding)
                    keeperWanted_.wait_for(lock, stop, SpillInterval, wanted);
                else
                    keeperWanted_.wait(lock, stop,
                                       [&] { return wanted() || encoderAt_ == Encoder::Encoding; });
                if (stop.stop_requested()) return;
                if (wanted()) break;
                if (!wasEncoding || encoderAt_ != Encoder::Encoding) continue;
                // Only the keeper moves the encoder: it stays while its bytes
                // are moved out without the lock, and the audio thread goes
                // on encoding beside it.
                PassEncoder* const encoding = encoder_.get();
                lock.unlock();
                encoding->Spill();
                lock.lock();
            }
            finishing = encoderAt_ == Encoder::Finishing;
            encoder = std::move(encoder_);
        }
        std::unique_ptr<KeptPass> kept;
        bool restarted = false;
        try {
            if (finishing) kept = encoder->Finish();
            restarted = !kept && encoder->Restart();
        } catch (...) {
            // Memory that ran out, say: no pass is kept, every one is
            // rendered.
            kept.reset();
        }
        bool released = false;
        {
            // Destroyed after the lock, the synthesizer's parts in reverse
            // order.
            Synthesizer synthesizer;
            {
                std::lock_guard lock(mutex_);
                if (kept) {
                    kept_ = std::move(kept);
                    synthesizer = std::move(synthesizer_);
                }
                encoderAt_ = restarted ? Encoder::Ready : Encoder::None;
                if (restarted) encoder_ = std::move(encoder);
            }
            keeperDone_.notify_all();
            released = synthesizer.synth != nullptr;
        }
        // The soundfont's samples were many small blocks, which the
        // allocator keeps for the process unless told to give them back.
        if (released) malloc_trim(0);
    }
}

void SynthMusic::Play(int startMs, bool bringBackOutput) noexcept {
    try {
        if (bringBackOutput) output_->Open();
    } catch (...) {
        // An output that cannot be brought back (no thread to open it on,
        // say) leaves this pass unheard; the next one tries again.
        return;
    }
    std::lock_guard lock(mutex_);
    startMs_ = startMs;
    playWanted_ = true;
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
        StartReplay();
        return true;
    }
    Synthesizer& s = synthesizer_;
    s.player.reset(new_fluid_player(s.synth.get()));
    phase_ = Phase::Idle;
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
    if (encoderAt_ == Encoder::Ready) {
        encoderAt_ = Encoder::Encoding;
        keeperWanted_.notify_one();
    }
    return true;
}

// A play of the kept pass, from where `startMs_` lies in it: its start for
// the pass's own start, or one before it.
void SynthMusic::StartReplay() {
    const double intoPass = std::max(0, PassStartMs(startMs_) - keptStartMs_) / 1000.0;
    replayFrame_ =
        std::min(static_cast<std::size_t>(intoPass * AudioOutput::Rate), kept_->Frames());
    kept_->Seek(replayFrame_);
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
// ended the play. A pass that ends whole goes to the keeper to be kept. A
// synthesizer that cannot render or seek, or a pass that plays no sound,
// fails the music: every later pass would be the same silence.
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
    if (encoderAt_ == Encoder::Encoding && !encoder_->Append(samples)) {
        // Longer than it could be: this pass is not kept, the next may be.
        encoderAt_ = Encoder::Restarting;
        keeperWanted_.notify_one();
    }
    // The player calls itself done only seconds after the last tick, while
    // it lets notes ring out; the loop must start again at the last tick.
    const bool ended = fluid_player_get_status(s.player.get()) == FLUID_PLAYER_DONE ||
                       fluid_player_get_current_tick(s.player.get()) >= music_.timing.LengthTicks();
    if (!ended || framesPlayed_ < AudioOutput::Rate) return Block::Going;
    if (passPeak_ < SilenceLevel) return fail(Failure::Silence);
    phase_ = Phase::Idle;
    if (encoderAt_ == Encoder::Encoding) {
        encoderAt_ = Encoder::Finishing;
        keptStartMs_ = passStartMs_;
        keeperWanted_.notify_one();
    }
    return Block::Ended;
}

// Decodes the next block of the kept pass; true when it ended the play.
bool SynthMusic::Replay(Uint8* stream, int frames) {
    const std::span samples(reinterpret_cast<std::int16_t*>(stream),
                            static_cast<std::size_t>(frames) * AudioOutput::Channels);
    const std::size_t count = kept_->Read(samples);
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(count), samples.end(), std::int16_t{0});
    replayFrame_ += count / AudioOutput::Channels;
    if (count == samples.size() && replayFrame_ < kept_->Frames()) return false;
    phase_ = Phase::Idle;
    return true;
}

// Fills one block of `stream`, and says what it did to the play.
SynthMusic::Block SynthMusic::Render(Uint8* stream, int bytes) {
    const int frames = bytes / AudioOutput::BytesPerFrame;
    std::unique_lock lock(mutex_);
    if (playWanted_ && phase_ != Phase::Failed) {
        if (encoderAt_ == Encoder::Encoding) {
            // The pass under way is replaced before its end: not kept.
            encoderAt_ = Encoder::Restarting;
            keeperWanted_.notify_one();
        }
        // The play begins either from the pass kept or with the encoder
        // ready for it: it waits for the keeper, a moment.
        const auto keeperDone = [this] {
            return encoderAt_ != Encoder::Finishing && encoderAt_ != Encoder::Restarting;
        };
        if (!keeperDone_.wait_for(lock, KeeperWait, keeperDone)) {
            phase_ = Phase::Idle;
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
            return Block::Going;
        }
        playWanted_ = false;
        if (!StartPlay()) {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
            failure_ = Failure::Synthesizer;
            phase_ = Phase::Failed;
            return Block::Failed;
        }
    }
    if (phase_ == Phase::Replaying) return Replay(stream, frames) ? Block::Ended : Block::Going;
    if (phase_ == Phase::Failed || encoderAt_ == Encoder::Finishing || !synthesizer_.synth ||
        !synthesizer_.player) {
        // Between passes while the pass is kept or once the synthesizer is
        // gone, and before the first play: the hook runs as soon as the
        // output has it, and the synthesizer dithers even its silence, which
        // would be heard ahead of the pass and be no part of the pass kept.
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
            self->ended_(self->failure_ == Failure::Silence ? self->silenceFailure_
                                                            : self->synthesizerFailure_);
    } catch (...) {
        // Whatever failed (memory that ran out, say): this block is silent.
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
    }
}

} // namespace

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

} // namespace fifteen
