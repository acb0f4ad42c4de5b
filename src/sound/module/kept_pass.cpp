#include "kept_pass.h"

#include "runtime/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace fifteen {
namespace {

constexpr std::size_t Channels = 2;
// The output's rate, only named in the stream's header: nothing here plays
// the samples.
constexpr unsigned Rate = 44100;
// libFLAC's level 5: its linear prediction packs a pass 4 to 10 % smaller
// than level 0's fixed predictors (44 % of the decoded samples for the
// game's piece, 48.7 % at level 0), for about 1.2 ms of processor time a
// second of music on the audio thread instead of 0.7, next to the
// synthesizer's 8 to 30; decoding costs 0.5 ms a second instead of 0.4.
// Level 8 packs a few tenths of a percent more for three times level 5's
// encoding (fifteen_bench_kept_pass).
constexpr unsigned Level = 5;
// The samples of one FLAC block: level 0's own size, which packs at level 5
// within half a percent of its own 4096, with less than half the encoder's
// memory. Fixed, so that the decoder's buffer is set up once for every block
// it decodes.
constexpr unsigned BlockFrames = 1152;
// A block that does not pack is stored as it is, a few bytes of headers
// beside it: this much more than the samples themselves holds any pass.
constexpr std::size_t HeaderBytes = 64;
constexpr std::size_t StreamHeaderBytes = 4096;

std::size_t PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The encoder writes each block at its end and, when finished, goes back to
// the stream's header to put the pass's length in.
FLAC__StreamEncoderWriteStatus Write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                     std::size_t bytes, std::uint32_t, std::uint32_t, void* data) {
    auto& out = *static_cast<EncodedBytes*>(data);
    if (bytes > out.capacity - out.position) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    std::memcpy(out.data.get() + out.position, buffer, bytes);
    out.position += bytes;
    out.size = std::max(out.size, out.position);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus SeekWritten(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                          void* data) {
    auto& out = *static_cast<EncodedBytes*>(data);
    if (offset > out.size) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    out.position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus TellWritten(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                          void* data) {
    *offset = static_cast<const EncodedBytes*>(data)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

EncodedBytes& BytesOf(void* data) {
    return static_cast<DecodingPass*>(data)->bytes;
}

// Whole, unless the file fails; false then.
bool WriteAt(int fd, const std::uint8_t* bytes, std::size_t count, std::size_t at) {
    while (count > 0) {
        const ssize_t written = pwrite(fd, bytes, count, static_cast<off_t>(at));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        const auto done = static_cast<std::size_t>(written);
        bytes += done;
        count -= done;
        at += done;
    }
    return true;
}

// A file that fails reads as the end of the pass: it plays on silent, and
// the next play starts it again.
FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                        std::size_t* bytes, void* data) {
    EncodedBytes& in = BytesOf(data);
    const std::size_t count = std::min(*bytes, in.size - in.position);
    *bytes = count;
    if (count == 0) return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    if (!in.InFile()) {
        std::memcpy(buffer, in.data.get() + in.position, count);
    } else if (!ReadExactlyAt(in.file.Fd(), in.position, buffer, count)) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    in.position += count;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekRead(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                       void* data) {
    EncodedBytes& in = BytesOf(data);
    if (offset > in.size) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    in.position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus TellRead(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                       void* data) {
    *offset = BytesOf(data).position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                       void* data) {
    *length = BytesOf(data).size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool AtEndOfBytes(const FLAC__StreamDecoder*, void* data) {
    const EncodedBytes& in = BytesOf(data);
    return in.position >= in.size;
}

FLAC__StreamDecoderWriteStatus OnBlock(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* data) {
    auto& pass = *static_cast<DecodingPass*>(data);
    const std::size_t frames = frame->header.blocksize;
    if (frame->header.channels != Channels || frames * Channels > pass.block.size())
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t channel = 0; channel < Channels; ++channel)
            pass.block[i * Channels + channel] = static_cast<std::int16_t>(buffer[channel][i]);
    pass.blockSamples = frames * Channels;
    pass.readSamples = 0;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A block that does not decode reads as no samples; the replay then ends
// early, silent, rather than playing noise.
void IgnoreError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

} // namespace

void Unmap::operator()(std::uint8_t* data) const {
    munmap(data, length);
}

SpillFile SpillFile::In(const char* folder) {
    struct statfs where = {};
    if (statfs(folder, &where) != 0 || where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC)
        return {};
    // O_EXCL: no link can ever give it a name.
    return SpillFile(open(folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600));
}

SpillFile::~SpillFile() {
    if (fd_ >= 0) close(fd_);
}

SpillFile::SpillFile(SpillFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SpillFile& SpillFile::operator=(SpillFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

EncodedBytes EncodedBytes::Map(std::size_t capacity, SpillFile file) {
    void* data =
        mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    EncodedBytes bytes;
    bytes.data = {static_cast<std::uint8_t*>(data), Unmap{capacity}};
    bytes.capacity = capacity;
    bytes.file = std::move(file);
    return bytes;
}

void EncodedBytes::Trim() {
    const std::size_t page = PageSize();
    const std::size_t kept = std::max(page, (size + page - 1) / page * page);
    if (kept >= capacity) return;
    munmap(data.get() + kept, capacity - kept);
    data.get_deleter().length = kept;
    capacity = kept;
}

void EncodedBytes::SpillTo(std::size_t end) {
    if (!file || end <= spilled) return;
    if (!WriteAt(file.Fd(), data.get() + spilled, end - spilled, spilled)) {
        Unspill();
        return;
    }
    // Whole pages only; the one that holds the end of the pass, if any, is
    // given back with the mapping once the pass is finished.
    const std::size_t whole = end / PageSize() * PageSize();
    if (whole > spilled) madvise(data.get() + spilled, whole - spilled, MADV_DONTNEED);
    spilled = end;
}

void EncodedBytes::Unspill() {
    if (!file) return;
    lost = !ReadExactlyAt(file.Fd(), 0, data.get(), spilled);
    file = {};
    spilled = 0;
}

PassEncoder::PassEncoder(std::size_t longestFrames, SpillFile file)
    : bytes_(EncodedBytes::Map(StreamHeaderBytes + (longestFrames / BlockFrames + 1) *
                                                       (BlockFrames * Channels * 2 + HeaderBytes),
                               std::move(file))),
      encoder_(FLAC__stream_encoder_new()) {
    if (!encoder_) throw std::bad_alloc();
    if (!Start()) {
        FLAC__stream_encoder_delete(encoder_);
        throw std::runtime_error("the encoder of the kept pass cannot start");
    }
}

PassEncoder::~PassEncoder() {
    if (encoder_) FLAC__stream_encoder_delete(encoder_);
}

bool PassEncoder::Start() {
    // What an earlier pass left in the file takes no room on the disk.
    if (bytes_.spilled > 0 && ftruncate(bytes_.file.Fd(), 0) != 0) bytes_.file = {};
    bytes_.size = 0;
    bytes_.position = 0;
    bytes_.spilled = 0;
    bytes_.lost = false;
    published_.store(0, std::memory_order_relaxed);
    frames_ = 0;
    failed_ = false;
    return FLAC__stream_encoder_set_channels(encoder_, Channels) &&
           FLAC__stream_encoder_set_bits_per_sample(encoder_, 16) &&
           FLAC__stream_encoder_set_sample_rate(encoder_, Rate) &&
           FLAC__stream_encoder_set_compression_level(encoder_, Level) &&
           FLAC__stream_encoder_set_blocksize(encoder_, BlockFrames) &&
           FLAC__stream_encoder_init_stream(encoder_, &Write, &SeekWritten, &TellWritten, nullptr,
                                            &bytes_) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

bool PassEncoder::Append(std::span<const std::int16_t> samples) {
    while (!failed_ && !samples.empty()) {
        const std::size_t count = std::min(samples.size(), widened_.size());
        std::copy_n(samples.begin(), count, widened_.begin());
        failed_ = !FLAC__stream_encoder_process_interleaved(
            encoder_, widened_.data(), static_cast<std::uint32_t>(count / Channels));
        frames_ += count / Channels;
        samples = samples.subspan(count);
    }
    published_.store(bytes_.size, std::memory_order_release);
    return !failed_;
}

// The pages before the one the audio thread writes in now: it never goes
// back to them until the encoder is finished.
void PassEncoder::Spill() {
    bytes_.SpillTo(published_.load(std::memory_order_acquire) / PageSize() * PageSize());
}

std::unique_ptr<KeptPass> PassEncoder::Finish() {
    if (!FLAC__stream_encoder_finish(encoder_) || failed_ || frames_ == 0) return nullptr;
    // The encoder has just written the stream's header again, with the
    // pass's length. Where the first header was moved out already, the file
    // keeps that one, which gives the length as unknown: it decodes and
    // seeks the same.
    bytes_.SpillTo(bytes_.size);
    if (bytes_.lost) return nullptr;
    if (bytes_.InFile()) {
        bytes_.data.reset();
        bytes_.capacity = 0;
    } else {
        bytes_.Trim();
    }
    return std::make_unique<KeptPass>(std::move(bytes_), frames_);
}

// A fresh encoder, not the one finished and set up again: libFLAC 1.4.3
// (Debian 13's) loses 32 KB to each encoder that is set up after a finish.
bool PassEncoder::Restart() {
    FLAC__stream_encoder_delete(encoder_);
    encoder_ = FLAC__stream_encoder_new();
    return encoder_ != nullptr && Start();
}

KeptPass::KeptPass(EncodedBytes bytes, std::size_t frames)
    : pass_{std::move(bytes), std::vector<std::int16_t>(std::size_t{BlockFrames} * Channels)},
      frames_(frames), decoder_(FLAC__stream_decoder_new()) {
    if (!decoder_) throw std::bad_alloc();
    pass_.bytes.position = 0;
    // The first block read sets the decoder's own buffers up, here rather
    // than on the audio thread.
    if (FLAC__stream_decoder_init_stream(decoder_, &ReadBytes, &SeekRead, &TellRead, &Length,
                                         &AtEndOfBytes, &OnBlock, nullptr, &IgnoreError,
                                         &pass_) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(decoder_) ||
        !FLAC__stream_decoder_process_single(decoder_) || pass_.blockSamples == 0) {
        FLAC__stream_decoder_delete(decoder_);
        throw std::runtime_error("the kept pass does not decode");
    }
}

KeptPass::~KeptPass() {
    FLAC__stream_decoder_delete(decoder_);
}

// libFLAC's seek finds the block that holds `frame`, and hands on that block
// from `frame` on.
void KeptPass::Seek(std::size_t frame) {
    pass_.blockSamples = 0;
    pass_.readSamples = 0;
    atEnd_ = frame >= frames_ || !FLAC__stream_decoder_seek_absolute(decoder_, frame);
    if (atEnd_) FLAC__stream_decoder_flush(decoder_);
}

std::size_t KeptPass::Read(std::span<std::int16_t> samples) {
    std::size_t written = 0;
    while (written < samples.size()) {
        if (pass_.readSamples == pass_.blockSamples) {
            pass_.blockSamples = 0;
            pass_.readSamples = 0;
            if (atEnd_ || !FLAC__stream_decoder_process_single(decoder_) ||
                pass_.blockSamples == 0) {
                atEnd_ = true;
                break;
            }
        }
        const std::size_t count =
            std::min(samples.size() - written, pass_.blockSamples - pass_.readSamples);
        std::copy_n(pass_.block.begin() + static_cast<std::ptrdiff_t>(pass_.readSamples), count,
                    samples.begin() + static_cast<std::ptrdiff_t>(written));
        pass_.readSamples += count;
        written += count;
    }
    return written;
}

} // namespace fifteen
