// The music's synthesizer settings and its soundfont: cut down to what the
// piece plays where that can be done (soundfont_cut), and then loaded whole
// at once, its samples read from the whole font's file as FluidSynth reads
// the cut font; otherwise the whole file,
// its samples loaded as presets select them, as it always was. FluidSynth
// reads either through our own loader, the file as runtime/regular_file.h
// reads every file the game reads.
#pragma once

#include "soundfont_cut.h"

#include <cstdint>
#include <fluidsynth.h>
#include <span>
#include <string>

namespace fifteen {

// How the cut samples must end for this FluidSynth to play the cut font as
// it plays the whole one.
CutSampleEnd SynthesizerSampleEnd();

// Settings for the game's synthesizer, or null.
fluid_settings_t* NewMusicSettings();

enum class SoundfontLoad { Failed, Whole, Cut };

// Loads the soundfont for `midi` into `synth`, made with `settings`, and
// selects presets on every channel.
SoundfontLoad LoadPieceSoundfont(fluid_synth_t* synth, fluid_settings_t* settings,
                                 std::span<const std::uint8_t> midi, const std::string& soundfont);

// The whole file, with dynamic sample loading.
SoundfontLoad LoadWholeSoundfont(fluid_synth_t* synth, fluid_settings_t* settings,
                                 const std::string& soundfont);

} // namespace fifteen
