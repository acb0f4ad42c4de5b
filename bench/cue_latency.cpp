// How late a cue is heard on a sound server: from the click (the cue played)
// to its first sample on the sink, with the game's music playing beside it.
//
//   fifteen_bench_cue_latency RECORDING [CLICKS [PAUSED]]
//
// RECORDING is the sink's monitor as parec writes it while this runs (raw,
// signed 16-bit stereo at the output's rate, a short latency asked for).
// The cue is a 1 kHz tone; its first sample is where the tone first rises
// above half its level in a 5 ms window. A sample's time is when the block
// that holds it reached the file, less the frames after it in that block:
// the recorder's own latency is in every figure alike, so the figures are
// for comparing one build with another on the same machine.
//
// Prints one line of key=value pairs, in milliseconds, the median and the
// largest in each case:
//   open_*    CLICKS clicks (default 10) 1.5 s apart, as a player moves tiles
//   paused_*  PAUSED clicks (default 3), each after a pause a second longer
//             than the cues' stream stays open, as a player thinks
#include "scratch_dir.h"
#include "sound/module/audio_output.h"
#include "sound/module/wave_cues.h"
#include "sound/program/sound_files.h"
#include "support/fixtures.h"
#include "support/in_place_music.h"
#include "support/scratch_audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using fifteen::AudioOutput;

constexpr double CueFrequency = 1000.0;
constexpr std::size_t WindowFrames = AudioOutput::Rate / 200;
constexpr std::size_t StepFrames = WindowFrames / 10;

// The recording as it grows, with the time each frame reached the file.
class Recording {
  public:
    explicit Recording(std::string path) : path_(std::move(path)), thread_([this] { Follow(); }) {}
    ~Recording() {
        stop_ = true;
        thread_.join();
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::size_t Frames() const {
        std::lock_guard lock(mutex_);
        return samples_.size() / 2;
    }
    // The first frame at or after `from` where the cue sounds, once the
    // recording holds it; the time it sounded.
    std::optional<Clock::time_point> CueFrom(std::size_t from) const {
        std::lock_guard lock(mutex_);
        for (std::size_t frame = from; frame + WindowFrames <= samples_.size() / 2;
             frame += StepFrames) {
            if (fifteen::test::ToneLevel(samples_, frame, frame + WindowFrames, CueFrequency) <
                4000)
                continue;
            const auto block = std::find_if(blocks_.begin(), blocks_.end(),
                                            [&](const Block& b) { return b.endFrame > frame; });
            const auto framesAfter = static_cast<double>(block->endFrame - frame);
            return block->arrived -
                   std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(framesAfter / AudioOutput::Rate));
        }
        return std::nullopt;
    }

  private:
    struct Block {
        std::size_t endFrame;
        Clock::time_point arrived;
    };

    void Follow() {
        std::ifstream in;
        std::vector<char> bytes(AudioOutput::Rate * AudioOutput::BytesPerFrame);
        std::vector<char> carry;
        while (!stop_) {
            if (!in.is_open()) in.open(path_, std::ios::binary);
            std::streamsize got = 0;
            if (in.is_open()) {
                in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                got = in.gcount();
                in.clear();
            }
            const auto arrived = Clock::now();
            if (got > 0) {
                carry.insert(carry.end(), bytes.begin(), bytes.begin() + got);
                const std::size_t whole =
                    carry.size() / AudioOutput::BytesPerFrame * AudioOutput::BytesPerFrame;
                std::lock_guard lock(mutex_);
                for (std::size_t i = 0; i + 1 < whole; i += 2)
                    samples_.push_back(
                        static_cast<std::int16_t>(static_cast<unsigned char>(carry[i]) |
                                                  (static_cast<unsigned char>(carry[i + 1]) << 8)));
                carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(whole));
                blocks_.push_back({samples_.size() / 2, arrived});
            } else {
                std::this_thread::sleep_for(500us);
            }
        }
    }

    std::string path_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    std::vector<Block> blocks_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

struct Figures {
    double median = -1;
    double largest = -1;
};

Figures Clicks(const Recording& recording, fifteen::WaveCues& cues, int clicks,
               std::chrono::milliseconds apart) {
    std::vector<double> ms;
    for (int click = 0; click < clicks; ++click) {
        std::this_thread::sleep_for(apart);
        const std::size_t from = recording.Frames();
        const auto played = Clock::now();
        cues.Play(fifteen::Cue::Move);
        std::optional<Clock::time_point> heard;
        for (const auto until = Clock::now() + 3s; !heard && Clock::now() < until;) {
            std::this_thread::sleep_for(20ms);
            heard = recording.CueFrom(from);
        }
        if (heard) ms.push_back(std::chrono::duration<double, std::milli>(*heard - played).count());
    }
    if (ms.size() != static_cast<std::size_t>(clicks)) return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RECORDING [CLICKS [PAUSED]]\n", argv[0]);
        return 2;
    }
    const int clicks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int pausedClicks = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const fifteen::test::ScratchWorkingDir scratch;
    std::ifstream piece(std::string(FIFTEEN_DATA_DIR) + "/" + fifteen::MusicFile, std::ios::binary);
    scratch.Write(fifteen::MusicFile, std::string(std::istreambuf_iterator<char>(piece), {}));
    const auto tone = fifteen::test::WaveFile(fifteen::test::Tone(CueFrequency, 0.2));
    scratch.Write(fifteen::MoveCueFile, std::string(tone.begin(), tone.end()));

    const Recording recording(argv[1]);
    fifteen::WaveCues cues;
    fifteen::test::InPlaceMusic music;
    music.Open(fifteen::MusicFile);
    music.Play();
    // The music is heard and the first cue has opened what it needs.
    std::this_thread::sleep_for(3s);
    cues.Play(fifteen::Cue::Move);
    const Figures open = Clicks(recording, cues, clicks, 1500ms);
    const Figures paused = Clicks(recording, cues, pausedClicks, AudioOutput::CueLinger + 1s);
    std::printf("open_p50_ms=%.1f open_max_ms=%.1f paused_p50_ms=%.1f paused_max_ms=%.1f\n",
                open.median, open.largest, paused.median, paused.largest);
    return open.median >= 0 && paused.median >= 0 ? 0 : 1;
}
