/*
 * Packs 16-bit stereo samples losslessly, block by block, and unpacks them again in order.
 * Appended samples wait until a block is full; each block then picks the cheapest pair among left,
 * right, mid and side, predicts every sample from those before it, and writes what the prediction
 * missed as Rice codes into shared chunks of bytes. A reader starts at any frame, unpacks one
 * block at a time and undoes these steps in reverse. Blocks need nothing from each other, but
 * finding a frame by division needs every block except the last to be full, so finishing comes
 * after the last append.
 */
#include "packed_pass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>

namespace fifteen {

namespace {

constexpr std::size_t Channels = 2;
constexpr int MaxOrder = 4;
// Each run of this many samples gets its own Rice parameter, so a loud stretch does not make the
// codes of a quiet one longer.
constexpr std::size_t PartitionSamples = 256;
// A quotient of this many ones or more is written as the whole value.
constexpr int EscapeOnes = 31;
// Keeps a whole code inside the reader's window: at most 30 ones, a zero and 24 remainder bits are
// 55 bits, and a refill leaves at least 57. It also stays clear of the zero partition's marker in
// the same 5-bit field.
constexpr int LargestRiceParameter = 24;
// The parameter that says a partition's residuals are all zero, and are
// not written: a stretch of silence, or of one steady value.
constexpr std::uint32_t ZeroPartition = 31;

// How a block stores its pair of channels.
enum class Pairing : std::uint32_t { LeftRight, LeftSide, SideRight, MidSide };

// The channels a block may store, and the two each pairing stores, in the
// order of Pairing.
enum Stored : std::size_t { Left, Right, Mid, Side };
constexpr std::array<std::array<Stored, 2>, 4> PairingChannels = {
    {{Left, Right}, {Left, Side}, {Side, Right}, {Mid, Side}}};

// Bits go out most significant first. Between calls fewer than 8 bits are pending, so a 32-bit
// value on top of them fits the 64-bit register easily.
class BitWriter {
  public:
    void Put(std::uint32_t value, int bits) {
        if (bits == 0) return;
        pending_ = (pending_ << bits) | (value & Mask(bits));
        count_ += bits;
        while (count_ >= 8) {
            count_ -= 8;
            bytes_.push_back(static_cast<std::uint8_t>(pending_ >> count_));
        }
        pending_ &= Mask(count_);
    }
    std::vector<std::uint8_t> Take() {
        // Pads the last byte with zeros; the reader stops by its sample counts and never takes the
        // padding for data.
        if (count_ > 0) Put(0, 8 - count_);
        return std::move(bytes_);
    }

  private:
    static std::uint64_t Mask(int bits) { return (std::uint64_t{1} << bits) - 1; }

    std::vector<std::uint8_t> bytes_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

// Reads what BitWriter wrote; past the end it reads zeros, so that no
// block, however damaged, is read beyond its bytes.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The next bits sit at the top of the window. Zero bits must return early, as a shift by 64 is
    // undefined.
    std::uint32_t Get(int bits) {
        if (bits == 0) return 0;
        Refill();
        const auto value = static_cast<std::uint32_t>(window_ >> (64 - bits));
        Consume(bits);
        return value;
    }
    // A value written by PutResidual with `parameter`: its quotient's ones,
    // their closing zero and its remainder fit in one filled window, which
    // is read once for all of them.
    std::uint32_t Residual(int parameter) {
        Refill();
        const int ones = std::countl_one(window_);
        // The 32-bit value follows the escape with no zero between, and may itself begin with
        // ones. So the test is for 31 or more, and exactly 31 are consumed.
        if (ones >= EscapeOnes) {
            Consume(EscapeOnes);
            return Get(32);
        }
        const std::uint64_t rest = window_ << (ones + 1);
        const std::uint32_t remainder =
            parameter == 0 ? 0 : static_cast<std::uint32_t>(rest >> (64 - parameter));
        Consume(ones + 1 + parameter);
        return (static_cast<std::uint32_t>(ones) << parameter) | remainder;
    }

  private:
    void Refill() {
        // Adds whole bytes below the bits already held, until 57 to 64 are there.
        while (held_ <= 56) {
            const std::uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
            window_ |= byte << (56 - held_);
            ++next_;
            held_ += 8;
        }
    }
    void Consume(int bits) {
        window_ <<= bits;
        held_ -= bits;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
    std::uint64_t window_ = 0;
    int held_ = 0;
};

// The prediction of x[i] by the fixed polynomial predictor of `order` from
// the samples before it; the first samples of a block, which have fewer
// before them, use the order they have.
std::int32_t Predict(const std::int32_t* x, std::size_t i, int order) {
    switch (std::min<std::size_t>(static_cast<std::size_t>(order), i)) {
    case 0:
        return 0;
    case 1:
        return x[i - 1];
    case 2:
        return 2 * x[i - 1] - x[i - 2];
    case 3:
        return 3 * x[i - 1] - 3 * x[i - 2] + x[i - 3];
    default:
        return 4 * x[i - 1] - 6 * x[i - 2] + 4 * x[i - 3] - x[i - 4];
    }
}

// Folds signs into the lowest bit, so that small magnitudes become small numbers: 0, -1, 1, -2
// become 0, 1, 2, 3. The 32 bits are enough: a side sample reaches 65535 in magnitude, a
// fourth-order residual 16 times that, and folding doubles it.
std::uint32_t ZigZag(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
}

std::int32_t UnZigZag(std::uint32_t value) {
    return static_cast<std::int32_t>(value >> 1) ^ -static_cast<std::int32_t>(value & 1);
}

// The cost of a channel under its best predictor, as the sum of its
// residuals' magnitudes, with that predictor's order.
struct Choice {
    std::uint64_t cost = std::numeric_limits<std::uint64_t>::max();
    int order = 0;
};

// Tries every order over the whole channel. Only a strictly lower cost replaces the best, so a tie
// keeps the lower order, which is cheaper to undo.
Choice BestOrder(const std::vector<std::int32_t>& x) {
    Choice best;
    for (int order = 0; order <= MaxOrder; ++order) {
        std::uint64_t cost = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            cost += ZigZag(x[i] - Predict(x.data(), i, order));
        if (cost < best.cost) best = {cost, order};
    }
    return best;
}

// Writes the quotient as ones closed by a zero, then the low bits. With parameter 2, the value 19
// has quotient 4 and remainder 3, and becomes 11110 11. The escape bounds the length of a code for
// a value far above its partition's mean.
void PutResidual(BitWriter& out, std::uint32_t value, int parameter) {
    const std::uint32_t quotient = value >> parameter;
    if (quotient >= EscapeOnes) {
        out.Put((std::uint32_t{1} << EscapeOnes) - 1, EscapeOnes);
        out.Put(value, 32);
        return;
    }
    out.Put(((std::uint32_t{1} << quotient) - 1) << 1, static_cast<int>(quotient) + 1);
    out.Put(value, parameter);
}

void PackChannel(BitWriter& out, const std::vector<std::int32_t>& x, int order) {
    // The layout from here must match UnpackChannel: 3 bits of order, then for each partition 5
    // bits of parameter and its residuals.
    out.Put(static_cast<std::uint32_t>(order), 3);
    std::array<std::uint32_t, PartitionSamples> residuals{};
    for (std::size_t first = 0; first < x.size(); first += PartitionSamples) {
        const std::size_t count = std::min(PartitionSamples, x.size() - first);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            residuals[i] = ZigZag(x[first + i] - Predict(x.data(), first + i, order));
            sum += residuals[i];
        }
        if (sum == 0) {
            out.Put(ZeroPartition, 5);
            continue;
        }
        int parameter = 0;
        // Finds the largest parameter whose power of two does not exceed the mean residual, or 0
        // when the mean is below 2. For 256 residuals summing to 2560, a mean of 10, it stops at
        // 3, since 8 fits and 16 does not.
        while (parameter < LargestRiceParameter && (std::uint64_t{count} << (parameter + 1)) <= sum)
            ++parameter;
        out.Put(static_cast<std::uint32_t>(parameter), 5);
        for (std::size_t i = 0; i < count; ++i)
            PutResidual(out, residuals[i], parameter);
    }
}

// The caller sizes `x` first: its length says how many residuals to read. They are decoded into
// `x` itself and turned into samples in place.
void UnpackChannel(BitReader& in, std::vector<std::int32_t>& x) {
    // Three bits can hold up to 7, but no predictor goes beyond 4.
    const int order = static_cast<int>(std::min<std::uint32_t>(in.Get(3), MaxOrder));
    for (std::size_t first = 0; first < x.size(); first += PartitionSamples) {
        const std::size_t count = std::min(PartitionSamples, x.size() - first);
        const std::uint32_t parameterBits = in.Get(5);
        if (parameterBits == ZeroPartition) {
            std::fill_n(x.begin() + static_cast<std::ptrdiff_t>(first), count, 0);
            continue;
        }
        const int parameter = static_cast<int>(parameterBits);
        for (std::size_t i = first; i < first + count; ++i)
            x[i] = UnZigZag(in.Residual(parameter));
    }
    // The residuals back into samples: the first few by the orders they
    // have, the rest in one plain loop of the channel's own order.
    const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>(order), x.size());
    // Must run from left to right, as each prediction needs the finished samples before it. With
    // order 2, the residuals 10, 2, 0, 1 become 10, 12, 14, 17: the second adds 10, the third 2 *
    // 12 - 10, the fourth 2 * 14 - 12. Order 0 needs no loop, its residuals being the samples.
    for (std::size_t i = 0; i < head; ++i)
        x[i] += Predict(x.data(), i, order);
    std::int32_t* v = x.data();
    const std::size_t n = x.size();
    switch (order) {
    case 1:
        for (std::size_t i = head; i < n; ++i)
            v[i] += v[i - 1];
        break;
    case 2:
        for (std::size_t i = head; i < n; ++i)
            v[i] += 2 * v[i - 1] - v[i - 2];
        break;
    case 3:
        for (std::size_t i = head; i < n; ++i)
            v[i] += 3 * v[i - 1] - 3 * v[i - 2] + v[i - 3];
        break;
    case 4:
        for (std::size_t i = head; i < n; ++i)
            v[i] += 4 * v[i - 1] - 6 * v[i - 2] + 4 * v[i - 3] - v[i - 4];
        break;
    default:
        break;
    }
}

// Samples packed from 16 bits come back within range; the clamp keeps damaged data from wrapping
// round.
std::int16_t Sample(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

} // namespace

void PackedPass::Append(std::span<const std::int16_t> samples) {
    assert(samples.size() % Channels == 0);
    // Counts frames at once, including those still waiting to be packed.
    frames_ += samples.size() / Channels;
    while (!samples.empty()) {
        const std::size_t room = BlockFrames * Channels - waiting_.size();
        const std::size_t taken = std::min(room, samples.size());
        waiting_.insert(waiting_.end(), samples.begin(),
                        samples.begin() + static_cast<std::ptrdiff_t>(taken));
        samples = samples.subspan(taken);
        // A full block is packed immediately, so between calls there is always room for at least
        // one more frame.
        if (waiting_.size() == BlockFrames * Channels) {
            PackBlock(waiting_);
            waiting_.clear();
        }
    }
}

// Packs what is left as a shorter last block, then frees the working buffers.
void PackedPass::Finish() {
    if (!waiting_.empty()) PackBlock(waiting_);
    // Assigning {} would keep their room.
    waiting_ = std::vector<std::int16_t>();
    for (auto* channel : {&left_, &right_, &mid_, &side_})
        *channel = std::vector<std::int32_t>();
}

// Frees the chunks before the one that holds `block`, and all of them when `block` is past the
// end. Earlier blocks in that same chunk stay, as they share its memory. The emptied slots remain
// in place, so the chunk numbers stored with the blocks stay right.
void PackedPass::Release(std::size_t block) {
    const std::size_t chunks = block < blocks_.size() ? blocks_[block].chunk : chunks_.size();
    for (std::size_t chunk = 0; chunk < chunks; ++chunk)
        chunks_[chunk].reset();
}

void PackedPass::PackBlock(std::span<const std::int16_t> samples) {
    const std::size_t frames = samples.size() / Channels;
    auto& left = left_;
    auto& right = right_;
    auto& mid = mid_;
    auto& side = side_;
    for (auto* channel : {&left, &right, &mid, &side})
        channel->resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = samples[2 * i];
        right[i] = samples[2 * i + 1];
        // Halving drops the sum's lowest bit. Nothing is lost, since the sum and the difference of
        // two integers are both odd or both even, and the side channel keeps that bit.
        mid[i] = (left[i] + right[i]) >> 1;
        side[i] = left[i] - right[i];
    }
    // In the order of Stored, whose values index this array and the choices.
    const std::array<const std::vector<std::int32_t>*, 4> channels = {&left, &right, &mid, &side};
    std::array<Choice, 4> choices;
    for (std::size_t c = 0; c < channels.size(); ++c)
        choices[c] = BestOrder(*channels[c]);
    std::array<std::uint64_t, 4> costs = {};
    for (std::size_t p = 0; p < PairingChannels.size(); ++p)
        for (const Stored c : PairingChannels[p])
            costs[p] += choices[c].cost;
    // On a tie the first pairing wins, so left and right are stored as they are when nothing beats
    // them.
    const auto pairing =
        static_cast<std::size_t>(std::min_element(costs.begin(), costs.end()) - costs.begin());
    BitWriter out;
    // The frame count has 16 bits, so a block must stay below 65536 frames.
    out.Put(static_cast<std::uint32_t>(frames), 16);
    out.Put(static_cast<std::uint32_t>(pairing), 2);
    for (const Stored c : PairingChannels[pairing])
        PackChannel(out, *channels[c], choices[c].order);
    const std::vector<std::uint8_t> bytes = out.Take();
    // A block never spans two chunks: one that does not fit starts a new chunk, and one larger
    // than a chunk gets a chunk of its own size.
    if (chunks_.empty() || chunkUsed_ + bytes.size() > ChunkBytes) {
        chunks_.push_back(
            std::make_unique_for_overwrite<std::uint8_t[]>(std::max(ChunkBytes, bytes.size())));
        chunkUsed_ = 0;
    }
    std::copy(bytes.begin(), bytes.end(), chunks_.back().get() + chunkUsed_);
    blocks_.push_back({chunks_.size() - 1, chunkUsed_, bytes.size()});
    chunkUsed_ += bytes.size();
    packedBytes_ += bytes.size();
}

// Keeps a pointer to the pass, which must outlive the reader and stay where it is. A frame past
// the last block leaves the reader at its end.
PackedPass::Reader::Reader(const PackedPass& pass, std::size_t frame)
    : pass_(&pass), block_(frame / BlockFrames) {
    if (block_ < pass_->blocks_.size()) {
        Unpack(block_);
        // The last block may be shorter than the frame asked for; the next read then moves
        // straight on to the end.
        offset_ = std::min((frame % BlockFrames) * Channels, unpacked_.size());
    }
}

bool PackedPass::Reader::AtEnd() const {
    return block_ >= pass_->blocks_.size();
}

// Returns the number of samples written, not frames, which falls short of the request only at the
// end of the pass. Until then `unpacked_` holds block `block_`, which is why the next block is
// unpacked as soon as this one is used up.
std::size_t PackedPass::Reader::Read(std::span<std::int16_t> samples) {
    std::size_t written = 0;
    while (written < samples.size() && !AtEnd()) {
        const std::size_t count = std::min(samples.size() - written, unpacked_.size() - offset_);
        std::copy_n(unpacked_.begin() + static_cast<std::ptrdiff_t>(offset_), count,
                    samples.begin() + static_cast<std::ptrdiff_t>(written));
        written += count;
        offset_ += count;
        if (offset_ == unpacked_.size()) {
            offset_ = 0;
            if (++block_ < pass_->blocks_.size()) Unpack(block_);
        }
    }
    return written;
}

void PackedPass::Reader::Unpack(std::size_t block) {
    const Place& place = pass_->blocks_[block];
    assert(pass_->chunks_[place.chunk] && "a block read after its release");
    BitReader in({pass_->chunks_[place.chunk].get() + place.offset, place.bytes});
    const std::size_t frames = std::min<std::size_t>(in.Get(16), BlockFrames);
    const auto pairing = static_cast<Pairing>(in.Get(2));
    auto& first = first_;
    auto& second = second_;
    first.resize(frames);
    second.resize(frames);
    UnpackChannel(in, first);
    UnpackChannel(in, second);
    unpacked_.resize(frames * Channels);
    for (std::size_t i = 0; i < frames; ++i) {
        std::int32_t left = 0, right = 0;
        switch (pairing) {
        case Pairing::LeftRight:
            left = first[i];
            right = second[i];
            break;
        case Pairing::LeftSide:
            left = first[i];
            right = first[i] - second[i];
            break;
        case Pairing::SideRight:
            right = second[i];
            left = second[i] + first[i];
            break;
        case Pairing::MidSide: {
            const std::int32_t side = second[i];
            // Restores the bit lost in mid. Left 5 and right 2 were stored as mid 3 and side 3:
            // the sum is 6 | 1 = 7, giving (7 + 3) / 2 = 5 and (7 - 3) / 2 = 2.
            const std::int32_t sum = (first[i] * 2) | (side & 1);
            left = (sum + side) >> 1;
            right = (sum - side) >> 1;
            break;
        }
        }
        unpacked_[2 * i] = Sample(left);
        unpacked_[2 * i + 1] = Sample(right);
    }
}

} // namespace fifteen
