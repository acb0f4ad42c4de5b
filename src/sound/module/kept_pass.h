// A pass of the music kept to be played again: it comes packed, and is
// unpacked a little at a time, so that no one block played pays for it all.
// The packed blocks are freed as soon as nothing reads them any more, and
// once the whole pass is plain a play is a copy. A play may start anywhere,
// also ahead of the unpacking: it then reads the packed blocks until the
// unpacking catches up. Plain C++, so that it can be tested on its own.
#pragma once

#include "packed_pass.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fifteen {

class KeptPass {
  public:
    // `pass` must be finished.
    explicit KeptPass(PackedPass pass);
    KeptPass(const KeptPass&) = delete;
    KeptPass& operator=(const KeptPass&) = delete;

    std::size_t Frames() const { return frames_; }
    // Unpacks `frames` more frames, as far as the pass goes.
    void Unpack(std::size_t frames);
    // Fills `samples` with the frames from `frame` on; returns how many
    // samples it wrote, fewer than asked only at the end of the pass.
    std::size_t Read(std::size_t frame, std::span<std::int16_t> samples);
    // True once the whole pass is plain and the packed blocks are all gone.
    bool Plain() const { return !unpacking_ && packed_.Frames() == 0; }

  private:
    std::size_t frames_;
    // Emptied once the whole pass is plain.
    PackedPass packed_;
    std::vector<std::int16_t> plain_;
    std::optional<PackedPass::Reader> unpacking_;
    // The reader of a play ahead of the unpacking, and the frame it is at.
    std::optional<PackedPass::Reader> ahead_;
    std::size_t aheadFrame_ = 0;
};

} // namespace fifteen
