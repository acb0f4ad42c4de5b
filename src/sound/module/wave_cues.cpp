#include "wave_cues.h"

#include "audio_output.h"
#include "default_cue.h"
#include "runtime/regular_file.h"

#include <cstdint>
#include <vector>

namespace fifteen {

namespace {

const char* FileOf(Cue cue) {
    switch (cue) {
    case Cue::Move:
        return MoveCueFile;
    case Cue::NoMove:
        return NoMoveCueFile;
    case Cue::Win:
        return WinCueFile;
    }
    return NoMoveCueFile;
}

// The chunk over the built-in samples; SDL_mixer does not copy them, and
// they live as long as the program.
ChunkPtr DefaultChunk() {
    const auto& samples = DefaultCueSamples();
    auto* bytes = reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(samples.data()));
    return ChunkPtr(Mix_QuickLoad_RAW(bytes, static_cast<Uint32>(samples.size() * 2)));
}

// A cue holds the game for its length; a file larger than this (95 s of
// 16-bit stereo at 44.1 kHz) is no cue, and is not read.
constexpr std::uint64_t MaxCueFileBytes = std::uint64_t{16} << 20;

// The cue file's bytes, read from the one descriptor its name was opened by;
// empty when it is no regular file, too large or cannot be read.
std::vector<std::uint8_t> ReadCueFile(const char* fileName) {
    RegularFile file;
    if (file.Open(fileName) != 0 || file.Size() > MaxCueFileBytes) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    if (!file.ReadExactly(0, bytes.data(), bytes.size())) return {};
    return bytes;
}

// A file that loads but holds no sound counts as unplayable. SDL_mixer gets
// the bytes, never the name: it would open the name again, and a pipe
// renamed into its place meanwhile would hold that open for ever.
ChunkPtr LoadCue(const char* fileName) {
    const std::vector<std::uint8_t> bytes = ReadCueFile(fileName);
    if (bytes.empty()) return DefaultChunk();
    // SDL_mixer decodes into samples of its own and keeps nothing of these.
    ChunkPtr chunk(
        Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
    if (chunk && chunk->alen == 0) chunk.reset();
    return chunk ? std::move(chunk) : DefaultChunk();
}

} // namespace

WaveCues::WaveCues() : output_(AudioOutput::Shared()) {}

WaveCues::~WaveCues() = default;

void WaveCues::Play(Cue cue) {
    if (!output_->Open() || !output_->Audible()) return;
    // Loaded afresh every time: the file may have changed since the last cue.
    output_->PlayAndWait([cue] { return LoadCue(FileOf(cue)); });
}

} // namespace fifteen
