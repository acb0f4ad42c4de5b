// How a lookup's cost grows with the move table. Every click reads the whole
// table when no record matches, so the time per record must stay flat from
// 48 to 480,000 records, and the read must stream: the allocations and the
// bytes allocated per lookup must not grow with the table.
//
//   fifteen_bench_growth [benchmark flags]
//
// The tables are the shipped one repeated, in a scratch directory. The floor
// is reading the same file whole, 64 KiB at a time, parsing nothing.
// Allocations are counted by a malloc of this program's own that counts and
// hands on to the C library's.
// Ends with one line per table size:
//   growth records=N ns_per_record=... floor_ns_per_record=... allocs_per_lookup=...
//   bytes_per_lookup=...
#include "engine/game_state.h"
#include "engine/move_table.h"
#include "scratch_dir.h"
#include "skipped_run.h"

#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

std::atomic<long> allocations{0};
std::atomic<long> allocatedBytes{0};

void Count(std::size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(static_cast<long>(bytes), std::memory_order_relaxed);
}

} // namespace

// Every allocation of the program goes through these, operator new too.
extern "C" void* malloc(std::size_t size) {
    Count(size);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    Count(count * size);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, std::size_t size) {
    Count(size);
    return __libc_realloc(pointer, size);
}

namespace {

using namespace fifteen;

constexpr int ShippedRecords = 48;
const std::array<int, 3> TableSizes{48, 4'800, 480'000};

std::string TableName(int records) {
    return "Napr-" + std::to_string(records) + ".ini";
}

void WriteTables() {
    std::ifstream shipped(FIFTEEN_DATA_DIR "/Napr.ini", std::ios::binary);
    std::stringstream text;
    text << shipped.rdbuf();
    const std::string once = text.str();
    for (int records : TableSizes) {
        std::ofstream table(TableName(records), std::ios::binary);
        for (int copy = 0; copy < records / ShippedRecords; ++copy)
            table << once;
    }
}

// Gap 16 and tile 1 are no record of the table: the lookup reads it whole.
void BM_LookUpMiss(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    GameState game;
    game.MoveTableFile.Open(TableName(records));
    const long allocationsBefore = allocations.load();
    const long bytesBefore = allocatedBytes.load();
    for (auto _ : state) {
        std::int32_t gap = 16;
        std::int32_t tile = 1;
        LookUpMove(game, gap, tile);
        benchmark::DoNotOptimize(game.MoveDirection);
    }
    if (game.MoveDirection != 0) state.SkipWithError("the lookup found a move");
    const double lookups = static_cast<double>(state.iterations());
    state.counters["records"] = records;
    state.counters["allocs_per_lookup"] =
        static_cast<double>(allocations.load() - allocationsBefore) / lookups;
    state.counters["bytes_per_lookup"] =
        static_cast<double>(allocatedBytes.load() - bytesBefore) / lookups;
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_ReadWholeTableFloor(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const int fd = open(TableName(records).c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        off_t at = 0;
        ssize_t got = 0;
        while ((got = pread(fd, buffer.data(), buffer.size(), at)) > 0)
            at += got;
        benchmark::DoNotOptimize(at);
        benchmark::ClobberMemory();
    }
    close(fd);
    state.counters["records"] = records;
    state.SetItemsProcessed(state.iterations() * records);
}

BENCHMARK(BM_LookUpMiss)->Arg(48)->Arg(4'800)->Arg(480'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWholeTableFloor)->Arg(48)->Arg(4'800)->Arg(480'000)->Unit(benchmark::kMicrosecond);

// Keeps every run's time per record and its counters while the console
// shows them.
class RecordingReporter final : public benchmark::ConsoleReporter {
  public:
    struct Result {
        double nsPerRecord = 0;
        double allocsPerLookup = 0;
        double bytesPerLookup = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || RunSkipped(run)) continue;
            const auto records = static_cast<int>(run.counters.at("records").value);
            Result& result =
                (run.run_name.function_name == "BM_LookUpMiss" ? lookups : floors)[records];
            const double nsPerLookup =
                run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            result.nsPerRecord = nsPerLookup / records;
            if (run.counters.count("allocs_per_lookup")) {
                result.allocsPerLookup = run.counters.at("allocs_per_lookup").value;
                result.bytesPerLookup = run.counters.at("bytes_per_lookup").value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<int, Result> lookups;
    std::map<int, Result> floors;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    test::ScratchWorkingDir dir;
    WriteTables();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [records, lookup] : reporter.lookups) {
        const auto floor = reporter.floors.find(records);
        std::printf("growth records=%d ns_per_record=%.2f floor_ns_per_record=%.3f "
                    "allocs_per_lookup=%.2f bytes_per_lookup=%.1f\n",
                    records, lookup.nsPerRecord,
                    floor == reporter.floors.end() ? -1.0 : floor->second.nsPerRecord,
                    lookup.allocsPerLookup, lookup.bytesPerLookup);
    }
    return 0;
}
