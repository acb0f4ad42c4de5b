#include "audio_output.h"
#include "midi_timing.h"
#include "sound.h"

#include <cstring>
#include <filesystem>
#include <fluidsynth.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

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

[[noreturn]] void FailToOpen(const std::string& fileName, const std::string& cause) {
    throw EMCIDeviceError("Cannot open the music file " + fileName + ": " + cause);
}

std::vector<std::uint8_t> ReadMidiFile(const std::string& fileName) {
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status)) FailToOpen(fileName, "the file does not exist");
    // A folder, a pipe or a device is no piece of music, and reading one
    // could fail in the stream library or never end.
    if (!std::filesystem::is_regular_file(status)) FailToOpen(fileName, "it is not a file");
    std::vector<std::uint8_t> bytes;
    bool readable = false;
    try {
        std::ifstream in(fileName, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        readable = in || in.eof();
    } catch (const std::ios_base::failure&) {
        readable = false;
    }
    if (!readable) FailToOpen(fileName, "the file cannot be read");
    return bytes;
}

std::optional<std::string> FirstSoundfont(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates)
        if (fluid_is_soundfont(path.c_str())) return path;
    return std::nullopt;
}

std::string FindSoundfont(const std::vector<std::string>& candidates) {
    if (auto found = FirstSoundfont(candidates)) return *found;
    std::string list;
    for (const std::string& path : candidates)
        list += (list.empty() ? "" : ", ") + path;
    throw EMCIDeviceError("No General MIDI soundfont is installed (looked for " + list + ")");
}

// The game has no log: the synthesizer's messages would only go to stderr.
void SilenceFluidLog() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
}

constexpr double MusicGain = 0.5;

// A synthesizer set up for the game's music, its soundfont loaded.
struct ReadySynth {
    std::string soundfont;
    SettingsPtr settings;
    SynthPtr synth;
};

enum class SynthStart { Started, NoSynth, NoSoundfont };

SynthStart StartSynth(const std::string& soundfont, ReadySynth& ready) {
    SilenceFluidLog();
    ready.soundfont = soundfont;
    ready.settings.reset(new_fluid_settings());
    if (!ready.settings) return SynthStart::NoSynth;
    fluid_settings_setstr(ready.settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(ready.settings.get(), "synth.dynamic-sample-loading", 1);
    fluid_settings_setnum(ready.settings.get(), "synth.sample-rate", AudioOutput::Rate);
    // The synthesizer's default gain leaves a General MIDI piece far below
    // the cues; this brings it up to a background level without clipping.
    fluid_settings_setnum(ready.settings.get(), "synth.gain", MusicGain);
    ready.synth.reset(new_fluid_synth(ready.settings.get()));
    if (!ready.synth) return SynthStart::NoSynth;
    if (fluid_synth_sfload(ready.synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        ready.synth.reset();
        return SynthStart::NoSoundfont;
    }
    return SynthStart::Started;
}

// The synthesizer PrepareMusic started, kept for the first open. Its mutex
// is held while it is being made, so an open that comes meanwhile waits for
// it rather than making a second one; once an open has come, none is made.
struct PreparedSynth {
    std::mutex mutex;
    ReadySynth ready;
    bool opened = false;
};

PreparedSynth& Prepared() {
    static PreparedSynth prepared;
    return prepared;
}

// The prepared synthesizer when it has `soundfont` loaded, else nothing.
ReadySynth TakePrepared(const std::string& soundfont) {
    PreparedSynth& prepared = Prepared();
    std::lock_guard lock(prepared.mutex);
    prepared.opened = true;
    if (!prepared.ready.synth || prepared.ready.soundfont != soundfont) return {};
    return std::move(prepared.ready);
}

} // namespace

void PrepareMusic(const std::vector<std::string>& soundfonts) {
    PreparedSynth& prepared = Prepared();
    std::lock_guard lock(prepared.mutex);
    if (prepared.opened || prepared.ready.synth) return;
    const auto soundfont = FirstSoundfont(soundfonts);
    if (!soundfont) return;
    ReadySynth ready;
    if (StartSynth(*soundfont, ready) == SynthStart::Started) prepared.ready = std::move(ready);
}

std::vector<std::string> DefaultSoundfonts(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    for (const char* name : {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2"})
        paths.push_back((folder / name).string());
    return paths;
}

struct MediaPlayer::Impl {
    // Where the current play is: the synthesizer's player loads the file
    // during its first rendered block and cannot seek before, so a play
    // starts by rendering one block that is not heard, then seeks.
    enum class Phase { Idle, Loading, Playing };

    std::vector<std::string> soundfonts;
    int startMs = 0;

    // Set by a successful open.
    std::shared_ptr<AudioOutput> output;
    std::vector<std::uint8_t> midi;
    std::optional<MidiTiming> timing;
    SettingsPtr settings;
    SynthPtr synth;

    // Shared with the audio thread, under `mutex`.
    std::mutex mutex;
    std::function<void()> notify;
    PlayerPtr player;
    Phase phase = Phase::Idle;
    std::int64_t seekTick = 0;
    long framesPlayed = 0;

    bool IsOpen() const { return synth != nullptr; }
    void CreateSynth(const std::string& fileName, const std::string& soundfont);
    void StartPlay();
    std::function<void()> Render(Uint8* stream, int bytes);
    static void Hook(void* data, Uint8* stream, int bytes);
    static int OnMidiEvent(void* data, fluid_midi_event_t* event);
    void Close();
};

void MediaPlayer::Impl::CreateSynth(const std::string& fileName, const std::string& soundfont) {
    ReadySynth ready = TakePrepared(soundfont);
    if (!ready.synth) {
        switch (StartSynth(soundfont, ready)) {
        case SynthStart::Started:
            break;
        case SynthStart::NoSynth:
            FailToOpen(fileName, "the MIDI synthesizer cannot be started");
        case SynthStart::NoSoundfont:
            FailToOpen(fileName, "the soundfont " + soundfont + " cannot be loaded");
        }
    }
    settings = std::move(ready.settings);
    synth = std::move(ready.synth);
}

// A fresh player for every play: it starts from the top of the file with the
// synthesizer reset, whatever the previous play left behind.
void MediaPlayer::Impl::StartPlay() {
    std::lock_guard lock(mutex);
    player.reset(new_fluid_player(synth.get()));
    phase = Phase::Idle;
    if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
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
// this block ended the play.
std::function<void()> MediaPlayer::Impl::Render(Uint8* stream, int bytes) {
    const int frames = bytes / AudioOutput::BytesPerFrame;
    std::lock_guard lock(mutex);
    fluid_synth_write_s16(synth.get(), frames, stream, 0, 2, stream, 1, 2);
    if (phase == Phase::Loading) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        if (fluid_player_seek(player.get(), static_cast<int>(seekTick)) == FLUID_OK)
            phase = Phase::Playing;
        return {};
    }
    if (phase != Phase::Playing) return {};
    framesPlayed += frames;
    // The player calls itself done only seconds after the last tick, while
    // it lets notes ring out; the loop must start again at the last tick.
    const bool ended = fluid_player_get_status(player.get()) == FLUID_PLAYER_DONE ||
                       fluid_player_get_current_tick(player.get()) >= timing->LengthTicks();
    if (!ended || framesPlayed < AudioOutput::Rate) return {};
    phase = Phase::Idle;
    return notify;
}

namespace {

// True on the audio thread while it sends an end notification: a play
// started from there must not reopen the output it is running on.
thread_local bool NotifyingFromHook = false;

} // namespace

void MediaPlayer::Impl::Hook(void* data, Uint8* stream, int bytes) {
    auto* self = static_cast<Impl*>(data);
    // Sent outside the lock, so that the handler may start the next play.
    if (const auto ended = self->Render(stream, bytes)) {
        NotifyingFromHook = true;
        ended();
        NotifyingFromHook = false;
    }
}

void MediaPlayer::Impl::Close() {
    if (!IsOpen()) return;
    output->HookMusic(nullptr, nullptr);
    player.reset();
    synth.reset();
    settings.reset();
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
    std::vector<std::uint8_t> midi = ReadMidiFile(fileName);
    if (!fluid_is_midifile(fileName.c_str())) FailToOpen(fileName, "it is not a MIDI file");
    auto timing = MidiTiming::Parse(midi);
    if (!timing) FailToOpen(fileName, "its MIDI data is damaged");
    impl_->CreateSynth(fileName, FindSoundfont(impl_->soundfonts));
    // The output opens last, with everything ready to play into it.
    auto output = AudioOutput::Shared();
    if (!output->Open()) {
        impl_->synth.reset();
        FailToOpen(fileName, "there is no sound output");
    }
    impl_->midi = std::move(midi);
    impl_->timing = std::move(timing);
    impl_->output = std::move(output);
    impl_->output->HookMusic(&Impl::Hook, impl_.get());
}

void MediaPlayer::SetTimeFormatMilliseconds() {
    // Milliseconds are the only unit this player knows; the call stays so
    // that the game reads as it plays.
}

void MediaPlayer::SetStartPosition(int milliseconds) {
    impl_->startMs = milliseconds;
}

void MediaPlayer::Play() {
    if (!impl_->IsOpen()) return;
    // Each pass brings back an output that was lost meanwhile, so the music
    // returns after a sound server's restart even when no cue is played.
    if (!NotifyingFromHook) impl_->output->Open();
    impl_->StartPlay();
}

void MediaPlayer::SetOnNotify(std::function<void()> notify) {
    std::lock_guard lock(impl_->mutex);
    impl_->notify = std::move(notify);
}

} // namespace fifteen
