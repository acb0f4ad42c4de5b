#include "piece_soundfont.h"

#include "audio_output.h"
#include "played_notes.h"
#include "runtime/regular_file.h"
#include "soundfont_cut.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

namespace fifteen {

namespace {

constexpr double MusicGain = 0.5;

// FluidSynth opens every font through our own loader, by names that no file
// can have (nothing lies under /dev/null): a cut font by a name of its own,
// a whole font by its path behind WholeFontPrefix. Its own
// loader would check the file's name and then open it again, and a pipe
// renamed in between would hold that open for good.
constexpr std::string_view WholeFontPrefix = "/dev/null/fifteen-soundfont-file:";

// The cut fonts FluidSynth may open at the moment, by the names they are
// loaded under. Its loader's open callback has no user data, so they are
// found here.
using FontMap = std::map<std::string, const CutFont*, std::less<>>;
std::mutex FontsMutex;
FontMap& Fonts() {
    static FontMap fonts;
    return fonts;
}

// A font handed to FluidSynth as its file: a cut font, or a whole font's
// file, opened as every file the game reads is.
struct FontHandle {
    const CutFont* cut = nullptr;
    RegularFile file;
    fluid_long_long_t size = 0;
    fluid_long_long_t at = 0;
};

// The loader's callbacks, called from C: none of them may throw. A name
// that is none of ours opens nothing, so that no file is opened by a name
// that was checked before.
void* OpenFont(const char* name) noexcept {
    const std::string_view wanted(name);
    std::unique_ptr<FontHandle> handle(new (std::nothrow) FontHandle);
    if (!handle) return nullptr;
    if (wanted.starts_with(WholeFontPrefix)) {
        if (handle->file.Open(name + WholeFontPrefix.size()) != 0) return nullptr;
        handle->size = static_cast<fluid_long_long_t>(handle->file.Size());
        return handle.release();
    }
    std::lock_guard lock(FontsMutex);
    const auto found = Fonts().find(wanted);
    if (found == Fonts().end()) return nullptr;
    handle->cut = found->second;
    handle->size = static_cast<fluid_long_long_t>(found->second->Size());
    return handle.release();
}

int ReadFont(void* buffer, fluid_long_long_t count, void* handle) noexcept {
    auto* font = static_cast<FontHandle*>(handle);
    if (count < 0 || count > font->size - font->at) return FLUID_FAILED;
    const auto bytes = static_cast<std::size_t>(count);
    if (font->file.IsOpen()) {
        if (!font->file.ReadExactly(static_cast<std::uint64_t>(font->at), buffer, bytes))
            return FLUID_FAILED;
    } else if (!font->cut->Read(static_cast<std::uint64_t>(font->at),
                                static_cast<std::uint8_t*>(buffer), bytes)) {
        return FLUID_FAILED;
    }
    font->at += count;
    return FLUID_OK;
}

int SeekFont(void* handle, fluid_long_long_t offset, int origin) noexcept {
    auto* font = static_cast<FontHandle*>(handle);
    fluid_long_long_t base = 0;
    if (origin == SEEK_CUR) base = font->at;
    if (origin == SEEK_END) base = font->size;
    if (offset < -base || offset > font->size - base) return FLUID_FAILED;
    font->at = base + offset;
    return FLUID_OK;
}

fluid_long_long_t TellFont(void* handle) noexcept {
    return static_cast<FontHandle*>(handle)->at;
}

int CloseFont(void* handle) noexcept {
    delete static_cast<FontHandle*>(handle);
    return FLUID_OK;
}

// Our loader, in front of FluidSynth's own. False when it cannot be made.
bool AddFontLoader(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader == nullptr) return false;
    fluid_sfloader_set_callbacks(loader, &OpenFont, &ReadFont, &SeekFont, &TellFont, &CloseFont);
    fluid_synth_add_sfloader(synth, loader);
    return true;
}

// Loads the cut font, its samples copied at once: with dynamic loading
// FluidSynth would read them again whenever a preset is selected. They are
// read from the whole font's file into FluidSynth's copy, which is the only
// one: the cut font holds no more than its headers and hydra.
bool LoadCut(fluid_synth_t* synth, fluid_settings_t* settings, const CutFont& font) {
    if (!AddFontLoader(synth, settings)) return false;
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    // A name of its own for every font: FluidSynth's sample cache knows
    // loaded samples by the file's name.
    static std::atomic<unsigned> loads = 0;
    const std::string name = "/dev/null/fifteen-soundfont-" + std::to_string(++loads);
    {
        std::lock_guard lock(FontsMutex);
        Fonts().emplace(name, &font);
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
    return major < 2 || (major == 2 && minor < 4) ? CutSampleEnd::AfterTheFollowingFrames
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
    const auto cut = notes ? CutFont::Cut(soundfont, *notes, SynthesizerSampleEnd()) : std::nullopt;
    if (cut && LoadCut(synth, settings, *cut)) return SoundfontLoad::Cut;
    return LoadWholeSoundfont(synth, settings, soundfont);
}

SoundfontLoad LoadWholeSoundfont(fluid_synth_t* synth, fluid_settings_t* settings,
                                 const std::string& soundfont) {
    if (!AddFontLoader(synth, settings)) return SoundfontLoad::Failed;
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    const std::string name = std::string(WholeFontPrefix) + soundfont;
    return fluid_synth_sfload(synth, name.c_str(), 1) == FLUID_FAILED ? SoundfontLoad::Failed
                                                                      : SoundfontLoad::Whole;
}

} // namespace fifteen
