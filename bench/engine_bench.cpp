// The puzzle engine's costs on the shipped move table, against the floor of
// reading that file at all: one pread of the whole file, nothing parsed.
//
//   fifteen_bench_engine [benchmark flags] [path of Napr.ini]
//
// Ends with the ratio of a full-scan lookup (a miss) to the floor.
#include "engine/board.h"
#include "engine/deal.h"
#include "engine/move_table.h"
#include "engine/tile_moves.h"
#include "skipped_run.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fifteen;

std::string tablePath = FIFTEEN_DATA_DIR "/Napr.ini";

class StillPicture final : public Picture {
  public:
    int Left() const override { return left_; }
    int Top() const override { return top_; }
    void SetLeft(int left) override { left_ = left; }
    void SetTop(int top) override { top_ = top; }
    bool Visible() const override { return visible_; }
    void SetVisible(bool visible) override { visible_ = visible; }

  private:
    int left_ = 0;
    int top_ = 0;
    bool visible_ = false;
};

class BenchWindow final : public GameWindow {
  public:
    Picture& ImageP(int k) override { return tiles_[static_cast<std::size_t>(k - 1)]; }
    Picture& ImageWin() override { return win_; }
    Picture& ImageFon2() override { return title_; }
    void RepaintNow() override {}
    void CloseWindow() override {}

  private:
    std::array<StillPicture, 15> tiles_{};
    StillPicture win_, title_;
};

class SilentCues final : public CuePlayer {
  public:
    void Play(Cue cue) override { benchmark::DoNotOptimize(cue); }
};

void Lookup(benchmark::State& state, std::int32_t gap, std::int32_t tile) {
    GameState game;
    game.MoveTableFile.Open(tablePath);
    for (auto _ : state) {
        std::int32_t g = gap;
        std::int32_t t = tile;
        LookUpMove(game, g, t);
        benchmark::DoNotOptimize(game.MoveDirection);
    }
}

// The shipped table starts with gap 1, tile 2 and ends with gap 16, tile 15;
// gap 16 with tile 1 is no move, so that lookup reads the whole table.
void BM_LookUpFirstRecord(benchmark::State& state) {
    Lookup(state, 1, 2);
}
void BM_LookUpLastRecord(benchmark::State& state) {
    Lookup(state, 16, 15);
}
void BM_LookUpMiss(benchmark::State& state) {
    Lookup(state, 16, 1);
}

void BM_ReadWholeFileFloor(benchmark::State& state) {
    const int fd = open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
    std::array<char, 4096> buffer{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 0));
        benchmark::ClobberMemory();
    }
    close(fd);
}

void BM_DealTiles(benchmark::State& state) {
    GameState game;
    for (auto _ : state) {
        DealTiles(game);
        benchmark::DoNotOptimize(game.TileSlots);
    }
}

// Tile 11 slides down into slot 15 and back up again, one click each, with
// the cues on and silent.
void BM_TileClick(benchmark::State& state) {
    BenchWindow window;
    SilentCues cues;
    GameState game;
    game.Form1 = &window;
    game.Cues = &cues;
    game.SoundOn = true;
    game.MoveTableFile.Open(tablePath);
    NewGame(game);
    for (int k = 1; k <= TileCount; ++k) {
        window.ImageP(k).SetLeft(LeftOfSlot(k == 15 ? 16 : k));
        window.ImageP(k).SetTop(TopOfSlot(k == 15 ? 16 : k));
    }
    game.EmptySlot = 15;
    for (auto _ : state) {
        TileClick(game, 11);
        benchmark::DoNotOptimize(game.EmptySlot);
    }
    if (game.EmptySlot != 15 && game.EmptySlot != 11) state.SkipWithError("the tile did not move");
}

BENCHMARK(BM_LookUpFirstRecord);
BENCHMARK(BM_LookUpLastRecord);
BENCHMARK(BM_LookUpMiss);
BENCHMARK(BM_ReadWholeFileFloor);
BENCHMARK(BM_DealTiles);
BENCHMARK(BM_TileClick);

// Keeps every run's time per iteration while the console shows them.
class RecordingReporter final : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !RunSkipped(run)) {
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) tablePath = argv[1];
    if (access(tablePath.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "cannot read the move table %s\n", tablePath.c_str());
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto miss = reporter.nanoseconds.find("BM_LookUpMiss");
    const auto floor = reporter.nanoseconds.find("BM_ReadWholeFileFloor");
    if (miss == reporter.nanoseconds.end() || floor == reporter.nanoseconds.end()) return 0;
    std::printf("full-scan lookup / whole-file read: %.2f (goal: at most 3)\n",
                miss->second / floor->second);
    return 0;
}
