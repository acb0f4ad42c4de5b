// The soundfont cut down to what a piece plays: only the presets its notes
// select, within them only the zones those notes fall in, the instruments
// and samples of those zones, and only those samples' data, in a new SF2
// file held in memory. Plain C++, no synthesizer: the file is read with
// seeks, the hydra (the pdta chunk) whole and then only the kept samples.
//
// What the synthesizer makes of the cut font is what it made of the whole
// one, sample for sample, as the game loads them: the whole font with
// FluidSynth's dynamic sample loading, which loads each sample with the 46
// points that follow it in the file (as far as the sample chunk reaches,
// and one point past its end), and before 2.4 plays those points as part
// of the sample and lets its loop reach into them; the cut font whole, at
// once. So each kept sample is written with those points, followed by the
// 46 zero points SF2 asks for.
#pragma once

#include "played_notes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fifteen {

// The cut font, or nullopt when it cannot be made: the file is no SF2 2.x
// soundfont, or anything in it does not add up (a chunk past the end, an
// index out of range, counts that disagree, a sample outside the sample
// data), or the synthesizer's choice could not be followed exactly (two
// presets of the same bank and program among those chosen, a sample whose
// loop lies outside it, a sample in ROM).
//
// The cut sample carries the 46 points that follow it in the file either
// way; `end` says whether its end moves past them. FluidSynth before 2.4
// plays them as part of the sample when it loads samples as presets select
// them (the whole font's way), 2.4 and later play each sample to its own end.
enum class CutSampleEnd { AfterTheFollowingPoints, ItsOwnEnd };
std::optional<std::vector<std::uint8_t>>
CutSoundfont(const std::string& path, std::span<const PlayedNote> notes,
             CutSampleEnd end = CutSampleEnd::AfterTheFollowingPoints);

} // namespace fifteen
