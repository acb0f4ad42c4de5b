// The soundfont cut down to what a piece plays: only the presets its notes
// select, within them only the zones those notes fall in, the instruments
// and samples of those zones, and only those samples' data, as a new SF2
// file. Plain C++, no synthesizer: the file is read with seeks, the hydra
// (the pdta chunk) whole and then only the kept samples.
//
// Only the cut font's own few bytes are held in memory (its headers, INFO
// and the new hydra): its sample frames are read from the whole font's
// file as the cut font is read, so that the synthesizer's copy of them is
// the only one there ever is.
//
// What the synthesizer makes of the cut font is what it made of the whole
// one, sample for sample, as the game loads them: the whole font with
// FluidSynth's dynamic sample loading, which loads each sample with the 46
// frames that follow it in the file (as far as the sample chunk reaches,
// and one frame past its end), and before 2.4 plays those frames as part
// of the sample and lets its loop reach into them; the cut font whole, at
// once. So each kept sample is written with those frames, followed by the
// 46 zero frames SF2 asks for.
#pragma once

#include "played_notes.h"
#include "runtime/regular_file.h"

#include <cstdint>
#include <memory>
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
// The cut sample carries the 46 frames that follow it in the file either
// way; `end` says whether its end moves past them. FluidSynth before 2.4
// plays them as part of the sample when it loads samples as presets select
// them (the whole font's way), 2.4 and later play each sample to its own end.
enum class CutSampleEnd { AfterTheFollowingFrames, ItsOwnEnd };

// The cut font as a file to read: its own bytes, and the places in the
// whole font's file that its sample frames are read from, on the
// descriptor the whole font was opened on once.
class CutFont {
  public:
    static std::optional<CutFont> Cut(const std::string& path, std::span<const PlayedNote> notes,
                                      CutSampleEnd end = CutSampleEnd::AfterTheFollowingFrames);

    std::uint64_t Size() const { return size_; }
    // The `count` bytes at `offset`, into `to`; false when they lie past the
    // end or the whole font cannot be read.
    bool Read(std::uint64_t offset, std::uint8_t* to, std::size_t count) const;
    // The whole cut font, read at once.
    std::optional<std::vector<std::uint8_t>> ReadWhole() const;

  private:
    explicit CutFont(std::unique_ptr<RegularFile> file) : file_(std::move(file)) {}
    // The cut font goes on with these bytes of its own, with the `count`
    // bytes at `offset` in the whole font, or with `count` zero bytes.
    void Append(std::span<const std::uint8_t> bytes);
    void AppendFromFile(std::uint64_t offset, std::uint64_t count);
    void AppendZeros(std::uint64_t count);

    // One stretch of the cut font: where it ends in the cut font, and where
    // its bytes come from, at `from` there (none for zeros).
    enum class Source { Own, File, Zeros };
    struct Stretch {
        std::uint64_t end;
        Source source;
        std::uint64_t from;
    };
    void AppendStretch(Source source, std::uint64_t from, std::uint64_t count);

    std::unique_ptr<RegularFile> file_;
    std::vector<std::uint8_t> own_;
    std::vector<Stretch> stretches_;
    std::uint64_t size_ = 0;
};

// The cut font's bytes whole, or nullopt as above.
std::optional<std::vector<std::uint8_t>>
CutSoundfont(const std::string& path, std::span<const PlayedNote> notes,
             CutSampleEnd end = CutSampleEnd::AfterTheFollowingFrames);

} // namespace fifteen
