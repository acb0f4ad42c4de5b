#include "kept_pass.h"

#include <algorithm>
#include <utility>

namespace fifteen {
namespace {

constexpr std::size_t Channels = 2;

} // namespace

KeptPass::KeptPass(PackedPass pass) : frames_(pass.Frames()), packed_(std::move(pass)) {
    // The room is only claimed here; the pages come as they are filled.
    plain_.reserve(frames_ * Channels);
    unpacking_.emplace(packed_);
}

void KeptPass::Unpack(std::size_t frames) {
    if (!unpacking_) return;
    const std::size_t at = plain_.size();
    const std::size_t count = std::min(frames * Channels, frames_ * Channels - at);
    plain_.resize(at + count);
    plain_.resize(at + unpacking_->Read({plain_.data() + at, count}));
    if (unpacking_->AtEnd()) {
        // From now on every play reads the plain samples.
        unpacking_.reset();
        ahead_.reset();
        packed_ = PackedPass();
        return;
    }
    // A play ahead of the unpacking reads no block before the one the
    // unpacking is in.
    packed_.Release(unpacking_->Block());
}

std::size_t KeptPass::Read(std::size_t frame, std::span<std::int16_t> samples) {
    const std::size_t at = std::min(frame, frames_) * Channels;
    if (at < plain_.size() || !unpacking_) {
        // Unpacked this far: the rest is unpacked now if need be.
        const std::size_t end = std::min(at + samples.size(), frames_ * Channels);
        if (end > plain_.size()) Unpack((end - plain_.size() + Channels - 1) / Channels);
        const std::size_t count = std::min(end, plain_.size()) - at;
        std::copy_n(plain_.begin() + static_cast<std::ptrdiff_t>(at), count, samples.begin());
        ahead_.reset();
        return count;
    }
    // Ahead of the unpacking, whose packed blocks are all still there.
    if (!ahead_ || aheadFrame_ != frame) ahead_.emplace(packed_, frame);
    const std::size_t count = ahead_->Read(samples);
    aheadFrame_ = frame + count / Channels;
    return count;
}

} // namespace fifteen
