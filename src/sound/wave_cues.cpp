#include "audio_output.h"
#include "default_cue.h"
#include "sound.h"

#include <filesystem>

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

// A file that loads but holds no sound counts as unplayable.
ChunkPtr LoadCue(const char* fileName) {
    // Only a regular file is opened: a pipe in its place would never answer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return DefaultChunk();
    ChunkPtr chunk(Mix_LoadWAV(fileName));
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
