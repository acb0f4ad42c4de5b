#include "piece_soundfont.h"

#include "audio_output.h"
#include "played_notes.h"
#include "soundfont_trim.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace fifteen {

namespace {

constexpr double MusicGain = 0.5;

// The cut fonts FluidSynth may open at the moment, by the names they are
// loaded under. Its loader's open callback has no user data, so they are
// found here.
using FontMap = std::map<std::string, std::span<const std::uint8_t>, std::less<>>;
std::mutex FontsMutex;
FontMap& Fonts() {
    static FontMap fonts;
    return fonts;
}

// A read cursor on a font in memory, handed to FluidSynth as its file.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    fluid_long_long_t at = 0;
};

// The loader's callbacks, called from C: none of them may throw. It opens
// only our own names, which no file can have (nothing lies under
// /dev/null), and leaves anything else to the loader of files.
void* OpenFont(const char* name) {
    std::lock_guard lock(FontsMutex);
    const auto found = Fonts().find(std::string_view(name));
    if (found == Fonts().end()) return nullptr;
    return new (std::nothrow) Cursor{found->second};
}

int ReadFont(void* buffer, fluid_long_long_t count, void* handle) {
    auto* cursor = static_cast<Cursor*>(handle);
    const auto size = static_cast<fluid_long_long_t>(cursor->bytes.size());
    if (count < 0 || count > size - cursor->at) return FLUID_FAILED;
    std::memcpy(buffer, cursor->bytes.data() + cursor->at, static_cast<std::size_t>(count));
    cursor->at += count;
    return FLUID_OK;
}

int SeekFont(void* handle, fluid_long_long_t offset, int origin) {
    auto* cursor = static_cast<Cursor*>(handle);
    const auto size = static_cast<fluid_long_long_t>(cursor->bytes.size());
    fluid_long_long_t base = 0;
    if (origin == SEEK_CUR) base = cursor->at;
    if (origin == SEEK_END) base = size;
    if (offset < -base || offset > size - base) return FLUID_FAILED;
    cursor->at = base + offset;
    return FLUID_OK;
}

fluid_long_long_t TellFont(void* handle) {
    return static_cast<Cursor*>(handle)->at;
}

int CloseFont(void* handle) {
    delete static_cast<Cursor*>(handle);
    return FLUID_OK;
}

// Loads the cut font from memory, its samples copied at once: with dynamic
// loading FluidSynth would read them from these bytes again whenever a
// preset is selected, and the samples would be held twice. The bytes are
// freed as soon as it has its copy.
bool LoadFromMemory(fluid_synth_t* synth, fluid_settings_t* settings,
                    std::vector<std::uint8_t> font) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader == nullptr) return false;
    fluid_sfloader_set_callbacks(loader, &OpenFont, &ReadFont, &SeekFont, &TellFont, &CloseFont);
    fluid_synth_add_sfloader(synth, loader);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    // A name of its own for every font: FluidSynth's sample cache knows
    // loaded samples by the file's name.
    static std::atomic<unsigned> loads = 0;
    const std::string name = "/dev/null/fifteen-soundfont-" + std::to_string(++loads);
    {
        std::lock_guard lock(FontsMutex);
        Fonts().emplace(name, font);
    }
    const bool loaded = fluid_synth_sfload(synth, name.c_str(), 1) != FLUID_FAILED;
    std::lock_guard lock(FontsMutex);
    Fonts().erase(name);
    return loaded;
}

} // namespace

CutSampleEnd SynthesizerSampleEnd() {
    int major = 0, minor = 0, micro = 0;
    fluid_version(&major, &minor, &micro);
    return major < 2 || (major == 2 && minor < 4) ? CutSampleEnd::AfterTheFollowingPoints
                                                  : CutSampleEnd::ItsOwnEnd;
}

fluid_settings_t* NewMusicSettings() {
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr) return nullptr;
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setnum(settings, "synth.sample-rate", AudioOutput::Rate);
    // The synthesizer's default gain leaves a General MIDI piece far below
    // the cues; this brings it up to a background level without clipping.
    fluid_settings_setnum(settings, "synth.gain", MusicGain);
    return settings;
}

SoundfontLoad LoadPieceSoundfont(fluid_synth_t* synth, fluid_settings_t* settings,
                                 std::span<const std::uint8_t> midi, const std::string& soundfont) {
    const auto notes = ScanPlayedNotes(midi);
    auto trimmed = notes ? TrimSoundfont(soundfont, *notes, SynthesizerSampleEnd()) : std::nullopt;
    if (trimmed && LoadFromMemory(synth, settings, std::move(*trimmed)))
        return SoundfontLoad::Trimmed;
    return LoadWholeSoundfont(synth, settings, soundfont);
}

SoundfontLoad LoadWholeSoundfont(fluid_synth_t* synth, fluid_settings_t* settings,
                                 const std::string& soundfont) {
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    return fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED ? SoundfontLoad::Failed
                                                                           : SoundfontLoad::Whole;
}

} // namespace fifteen
