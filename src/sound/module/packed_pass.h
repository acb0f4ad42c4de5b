// The samples of one pass of the music, kept packed without loss: once the
// synthesizer has played a pass through, every later pass is these samples
// again, and packed they take under half the room of the plain ones.
//
// Samples are signed 16-bit, stereo interleaved, as the output takes them.
// They are packed in blocks of BlockFrames frames: for each block the pair
// of channels is stored as left/right, left/side, side/right or mid/side,
// whichever is smallest, each channel as the residual of the best of five
// fixed polynomial predictors, Rice-coded in partitions of its own
// parameter. The packed blocks lie in chunks of ChunkBytes, large enough
// that the allocator maps each of its own, so that a chunk released goes
// back to the system at once. Plain C++, so that the packing can be tested
// on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fifteen {

class PackedPass {
  public:
    static constexpr std::size_t BlockFrames = 4096;
    static constexpr std::size_t ChunkBytes = std::size_t{256} << 10;

    // Adds whole stereo frames to the end of the pass.
    void Append(std::span<const std::int16_t> samples);
    // Packs the frames still waiting for a whole block; the pass is then
    // complete, and reading it gives back every frame appended.
    void Finish();
    std::size_t Frames() const { return frames_; }
    // The room the packed samples take.
    std::size_t PackedBytes() const { return packedBytes_; }
    // Frees the chunks that hold only blocks before `block`: no reader may
    // read those blocks again.
    void Release(std::size_t block);

    // Reads a finished pass from a frame of it on, unpacking a block at a
    // time. The pass must outlive its readers.
    class Reader {
      public:
        explicit Reader(const PackedPass& pass, std::size_t frame = 0);
        // Fills `samples` with the next frames; returns how many samples it
        // wrote, fewer than asked only at the end of the pass.
        std::size_t Read(std::span<std::int16_t> samples);
        bool AtEnd() const;
        // The block it holds unpacked; it reads only this one and later ones.
        std::size_t Block() const { return block_; }

      private:
        void Unpack(std::size_t block);

        const PackedPass* pass_;
        std::size_t block_ = 0;
        std::size_t offset_ = 0;
        std::vector<std::int16_t> unpacked_;
        // The block's two stored channels, kept between blocks so that
        // reading on the audio thread allocates nothing after the first.
        std::vector<std::int32_t> first_, second_;
    };

  private:
    void PackBlock(std::span<const std::int16_t> samples);

    struct Place {
        std::size_t chunk;
        std::size_t offset;
        std::size_t bytes;
    };
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t chunkUsed_ = 0;
    std::vector<Place> blocks_;
    std::size_t packedBytes_ = 0;
    std::vector<std::int16_t> waiting_;
    // The four ways of storing a block's channels, kept between blocks.
    std::vector<std::int32_t> left_, right_, mid_, side_;
    std::size_t frames_ = 0;
};

} // namespace fifteen
