// One pass of the music kept to be played again, FLAC-encoded by libFLAC:
// once the synthesizer has played a pass through, every later pass is these
// samples again, and encoded they take about half the room of the decoded
// ones.
//
// The pass is encoded as it is played and decoded as it is played again, a
// FLAC frame at a time: the audio thread calls Append, Seek and Read, which
// allocate and free nothing. All that does (the encoder's set-up, its end,
// the decoder's set-up, moving the bytes out to a file) is for another
// thread. Samples are signed 16-bit, stereo interleaved, as the output takes
// them.
//
// Given a file, the encoded bytes are moved into it as the pass grows, and
// read from it as it plays again: they then lie in the system's page cache,
// which it may write out and drop when memory runs short, rather than in the
// game's own memory, which it can only swap. Without one, or once writing
// to it fails, they stay in memory.
#pragma once

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fifteen {

// Gives a mapping of `length` bytes back to the system.
struct Unmap {
    std::size_t length = 0;
    void operator()(std::uint8_t* data) const;
};

// A file of the game's alone, closed with its owner.
class SpillFile {
  public:
    SpillFile() = default;
    explicit SpillFile(int fd) : fd_(fd) {}
    // An unnamed file in `folder`, which no one else can open and which is
    // gone once closed; none where the folder lies in memory itself (tmpfs,
    // ramfs), where a file would save nothing, or cannot hold such a file.
    static SpillFile In(const char* folder);
    ~SpillFile();
    SpillFile(SpillFile&& other) noexcept;
    SpillFile& operator=(SpillFile&& other) noexcept;

    int Fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The encoded bytes of a pass, in memory mapped once for the longest pass
// they may hold: only the pages written to are ever taken from the system,
// and the rest is given back once the pass is finished. Mapped apart from
// the heap, so that the allocator neither counts nor reuses it. With a
// file, whole pages are moved out to it and given back as well.
struct EncodedBytes {
    // Raises std::bad_alloc when it cannot be mapped.
    static EncodedBytes Map(std::size_t capacity, SpillFile file = {});
    // Gives back the pages after the bytes written.
    void Trim();
    // Moves the bytes before `end`, a multiple of the page size or `size`,
    // out to the file, and gives their memory back. When the file fails,
    // Unspill. Not while the encoder writes before `end`.
    void SpillTo(std::size_t end);
    // Stops using the file, with what it holds read back into memory; lost
    // when that fails.
    void Unspill();
    // Whether the bytes lie in the file rather than in memory.
    bool InFile() const { return file && spilled == size; }

    std::unique_ptr<std::uint8_t, Unmap> data;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // Where the encoder writes next, or the decoder reads.
    std::size_t position = 0;
    SpillFile file;
    // The bytes before this are in the file, and their memory is given back.
    std::size_t spilled = 0;
    // Bytes moved out could not be read back: the pass cannot be kept.
    bool lost = false;
};

class KeptPass;

// What the decoder's callbacks read from and write to.
struct DecodingPass {
    EncodedBytes bytes;
    // The block decoded last, and how far reading has come in it.
    std::vector<std::int16_t> block;
    std::size_t blockSamples = 0;
    std::size_t readSamples = 0;
};

class PassEncoder {
  public:
    // Claims the memory for a pass of up to `longestFrames` frames and sets
    // the encoder up; given a file, the pass moves out to it as it grows.
    // Raises std::bad_alloc, or std::runtime_error when the encoder cannot
    // start.
    explicit PassEncoder(std::size_t longestFrames, SpillFile file = {});
    ~PassEncoder();
    PassEncoder(const PassEncoder&) = delete;
    PassEncoder& operator=(const PassEncoder&) = delete;

    // Encodes whole stereo frames at the end of the pass. False once the
    // pass has grown longer than it was claimed for or the encoder failed:
    // it cannot be kept then.
    bool Append(std::span<const std::int16_t> samples);
    // Ends the pass and hands it over, the encoder spent; null when it
    // cannot be kept.
    std::unique_ptr<KeptPass> Finish();
    // Drops what was encoded and sets the encoder up again for a new pass.
    // False when it cannot start again.
    bool Restart();
    // Moves what the audio thread has encoded so far out to the file, while
    // it goes on encoding; from another thread, the one that finishes or
    // restarts the encoder, never beside those.
    void Spill();

  private:
    bool Start();

    EncodedBytes bytes_;
    FLAC__StreamEncoder* encoder_;
    std::size_t frames_ = 0;
    bool failed_ = false;
    // The bytes encoded as of the last Append, for Spill.
    std::atomic<std::size_t> published_{0};
    // The samples widened as libFLAC takes them, a block at a time.
    std::array<FLAC__int32, 2048> widened_ = {};
};

class KeptPass {
  public:
    // Sets the decoder up over finished bytes holding `frames` frames.
    // Raises std::bad_alloc, or std::runtime_error when they do not decode.
    KeptPass(EncodedBytes bytes, std::size_t frames);
    ~KeptPass();
    KeptPass(const KeptPass&) = delete;
    KeptPass& operator=(const KeptPass&) = delete;

    std::size_t Frames() const { return frames_; }
    // The bytes the encoded pass takes, in memory or in the file.
    std::size_t EncodedSize() const { return pass_.bytes.size; }
    bool InFile() const { return pass_.bytes.InFile(); }
    // Reads on from `frame`; at or past the end, reads nothing more.
    void Seek(std::size_t frame);
    // Fills `samples` with the next frames; returns how many samples it
    // wrote, fewer than asked only at the end of the pass or where it does
    // not decode.
    std::size_t Read(std::span<std::int16_t> samples);

  private:
    DecodingPass pass_;
    std::size_t frames_;
    FLAC__StreamDecoder* decoder_;
    bool atEnd_ = false;
};

} // namespace fifteen
