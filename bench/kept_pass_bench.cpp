// What keeping a pass costs: the game's piece (or --piece FILE) rendered once
// by the synthesizer with TimGM6mb (or --soundfont FILE) cut down to it, then its samples
// encoded by libFLAC at several compression levels and block sizes, and
// decoded again. The encoder's heap is what it holds once set up (the
// encoded bytes apart). One line each:
//   piece=NAME soundfont=NAME seconds= synth_ms_per_s=
//   level= block= packed_kb= packed_percent= encoder_heap_kb= encode_ms_per_s=
//     decode_ms_per_s=
//   kept (the same keys)
// The last line is the pass as the game keeps it (PassEncoder, KeptPass).
// Times are processor time of this thread per second of music, the
// synthesizer's own included for scale: encoding runs on the audio thread
// beside it during the first pass, decoding on every later pass. Every
// encoding is decoded and compared with the samples, sample for sample.
#include "sound/module/kept_pass.h"
#include "sound/module/piece_soundfont.h"
#include "sound/program/midi_timing.h"
#include "sound/program/sound_files.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string_view>
#include <vector>

namespace {

using namespace fifteen;

constexpr int Rate = 44100;
constexpr std::size_t ChunkFrames = 1024;

std::size_t HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double ThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The piece from its start to its last tick, as the synthesizer plays it,
// or nothing when the soundfont does not load.
std::vector<std::int16_t> Render(const std::vector<std::uint8_t>& midi,
                                 const std::string& soundfont, double* synthMs) {
    std::vector<std::int16_t> samples;
    fluid_settings_t* settings = NewMusicSettings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (LoadPieceSoundfont(synth, settings, midi, soundfont) != SoundfontLoad::Failed) {
        const std::int64_t lastTick = MidiTiming::Parse(midi)->LengthTicks();
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add_mem(player, midi.data(), midi.size());
        fluid_player_play(player);
        std::vector<std::int16_t> block(ChunkFrames * 2);
        const double start = ThreadMs();
        while (fluid_player_get_status(player) != FLUID_PLAYER_DONE &&
               fluid_player_get_current_tick(player) < lastTick) {
            fluid_synth_write_s16(synth, ChunkFrames, block.data(), 0, 2, block.data(), 1, 2);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        *synthMs = ThreadMs() - start;
        delete_fluid_player(player);
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return samples;
}

struct Stream {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    std::vector<std::int16_t> decoded;
};

FLAC__StreamEncoderWriteStatus Write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                     std::size_t bytes, std::uint32_t, std::uint32_t, void* data) {
    auto& out = static_cast<Stream*>(data)->bytes;
    out.insert(out.end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                   std::size_t* bytes, void* data) {
    auto& in = *static_cast<Stream*>(data);
    *bytes = std::min(*bytes, in.bytes.size() - in.position);
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    std::memcpy(buffer, in.bytes.data() + in.position, *bytes);
    in.position += *bytes;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus Decoded(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* data) {
    auto& out = static_cast<Stream*>(data)->decoded;
    for (std::size_t i = 0; i < frame->header.blocksize; ++i)
        for (std::size_t channel = 0; channel < 2; ++channel)
            out.push_back(static_cast<std::int16_t>(buffer[channel][i]));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Ignore(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct Cost {
    std::size_t bytes = 0;
    std::size_t encoderHeap = 0;
    double encodeMs = 0;
    double decodeMs = 0;
    bool same = false;
};

// libFLAC at `level` with blocks of `block` frames, fed as the audio thread
// feeds it: a block of the output at a time.
Cost Encode(const std::vector<std::int16_t>& samples, unsigned level, unsigned block) {
    Stream stream;
    stream.bytes.reserve(samples.size() * 2);
    const std::size_t heapBefore = HeapBytes();
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, Rate);
    FLAC__stream_encoder_set_compression_level(encoder, level);
    FLAC__stream_encoder_set_blocksize(encoder, block);
    FLAC__stream_encoder_init_stream(encoder, &Write, nullptr, nullptr, nullptr, &stream);
    Cost cost;
    cost.encoderHeap = HeapBytes() - heapBefore;
    std::vector<FLAC__int32> widened(ChunkFrames * 2);
    const double start = ThreadMs();
    for (std::size_t at = 0; at < samples.size(); at += widened.size()) {
        const std::size_t count = std::min(widened.size(), samples.size() - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), count, widened.begin());
        FLAC__stream_encoder_process_interleaved(encoder, widened.data(),
                                                 static_cast<std::uint32_t>(count / 2));
    }
    FLAC__stream_encoder_finish(encoder);
    cost.encodeMs = ThreadMs() - start;
    FLAC__stream_encoder_delete(encoder);
    cost.bytes = stream.bytes.size();

    stream.decoded.reserve(samples.size());
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_init_stream(decoder, &Read, nullptr, nullptr, nullptr, nullptr, &Decoded,
                                     nullptr, &Ignore, &stream);
    const double decodeStart = ThreadMs();
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
    cost.decodeMs = ThreadMs() - decodeStart;
    FLAC__stream_decoder_delete(decoder);
    cost.same = stream.decoded == samples;
    return cost;
}

// The pass as the game keeps it.
Cost Keep(const std::vector<std::int16_t>& samples) {
    Cost cost;
    const std::size_t frames = samples.size() / 2;
    const std::size_t heapBefore = HeapBytes();
    PassEncoder encoder(frames);
    cost.encoderHeap = HeapBytes() - heapBefore;
    const double start = ThreadMs();
    for (std::size_t at = 0; at < samples.size(); at += ChunkFrames * 2)
        encoder.Append(
            std::span(samples).subspan(at, std::min(ChunkFrames * 2, samples.size() - at)));
    const auto kept = encoder.Finish();
    cost.encodeMs = ThreadMs() - start;
    if (!kept) return cost;
    cost.bytes = kept->EncodedSize();
    std::vector<std::int16_t> decoded(samples.size());
    const double decodeStart = ThreadMs();
    kept->Seek(0);
    for (std::size_t at = 0; at < decoded.size(); at += ChunkFrames * 2)
        kept->Read(std::span(decoded).subspan(at, std::min(ChunkFrames * 2, decoded.size() - at)));
    cost.decodeMs = ThreadMs() - decodeStart;
    cost.same = decoded == samples;
    return cost;
}

void Print(const char* what, const Cost& cost, std::size_t samples, double seconds) {
    std::printf("%s packed_kb=%zu packed_percent=%.1f encoder_heap_kb=%zu encode_ms_per_s=%.2f "
                "decode_ms_per_s=%.2f%s\n",
                what, cost.bytes / 1024,
                100.0 * static_cast<double>(cost.bytes) / (static_cast<double>(samples) * 2),
                cost.encoderHeap / 1024, cost.encodeMs / seconds, cost.decodeMs / seconds,
                cost.same ? "" : " NOT LOSSLESS");
}

} // namespace

int main(int argc, char** argv) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, nullptr, nullptr);
    std::string piece = std::string(FIFTEEN_DATA_DIR) + "/" + MusicFile;
    std::string soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string_view(argv[i]) == "--piece") piece = argv[i + 1];
        if (std::string_view(argv[i]) == "--soundfont") soundfont = argv[i + 1];
    }
    std::ifstream file(piece, std::ios::binary);
    const std::vector<std::uint8_t> midi{std::istreambuf_iterator<char>(file), {}};
    if (!MidiTiming::Parse(midi)) {
        std::printf("piece=%s cannot be read\n", piece.c_str());
        return 1;
    }
    double synthMs = 0;
    const std::vector<std::int16_t> samples = Render(midi, soundfont, &synthMs);
    if (samples.empty()) {
        std::printf("soundfont=%s cannot be loaded\n", soundfont.c_str());
        return 1;
    }
    const double seconds = static_cast<double>(samples.size()) / 2 / Rate;
    std::printf("piece=%s soundfont=%s seconds=%.1f synth_ms_per_s=%.2f\n",
                std::filesystem::path(piece).stem().c_str(),
                std::filesystem::path(soundfont).stem().c_str(), seconds, synthMs / seconds);
    for (unsigned level : {0U, 2U, 5U, 8U})
        for (unsigned block : {1152U, 4096U}) {
            char what[64];
            std::snprintf(what, sizeof what, "level=%u block=%u", level, block);
            Print(what, Encode(samples, level, block), samples.size(), seconds);
        }
    Print("kept", Keep(samples), samples.size(), seconds);
    return 0;
}
