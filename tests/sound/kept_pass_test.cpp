// The kept pass moved out to a file as it is encoded: it decodes to the same
// samples from the file as from memory, gives the memory of what it moved
// back, and falls back to memory, losing nothing, where the file fails.
#include "row_name.h"
#include "scratch_dir.h"
#include "sound/module/kept_pass.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fifteen {
namespace {

constexpr std::size_t Rate = 44100;

// Noise, which no encoder packs: its encoded bytes are about as many as its
// samples'.
std::vector<std::int16_t> Noise(double seconds, std::uint32_t seed) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * Rate) * 2);
    for (std::int16_t& sample : samples) {
        seed = seed * 1664525U + 1013904223U;
        sample = static_cast<std::int16_t>(seed >> 16);
    }
    return samples;
}

// Whether memory given back shows in the process's resident memory: not
// under ThreadSanitizer, whose shadow of the pages written stays.
#ifdef __SANITIZE_THREAD__
constexpr bool GivenBackShows = false;
#else
constexpr bool GivenBackShows = true;
#endif

// The process's anonymous memory, in bytes.
std::size_t AnonymousResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::stoul(line.substr(8)) * 1024;
    return 0;
}

// Appends `samples` a block at a time, moving them out to the file after
// each second, as the keeper does beside the audio thread.
void Encode(PassEncoder& encoder, const std::vector<std::int16_t>& samples) {
    constexpr std::size_t Block = 4096 * 2;
    for (std::size_t at = 0; at < samples.size(); at += Block) {
        const std::size_t count = std::min(Block, samples.size() - at);
        ASSERT_TRUE(encoder.Append(std::span(samples).subspan(at, count)));
        if ((at / Block) % (Rate * 2 / Block) == 0) encoder.Spill();
    }
}

// What the pass plays from `frame` on.
std::vector<std::int16_t> Decoded(KeptPass& kept, std::size_t frame = 0) {
    std::vector<std::int16_t> samples((kept.Frames() - frame) * 2);
    kept.Seek(frame);
    samples.resize(kept.Read(samples));
    return samples;
}

// A limit on the size of every file the process writes, for as long as it
// lives; a write past it then fails instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*signal_)(int);
};

// Made here, not through SpillFile::In: the scratch folder may lie in
// memory, which In passes over, or on a file system without O_TMPFILE,
// where a file made and removed at once stands in.
SpillFile UnnamedFileIn(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return SpillFile(fd);
    const std::filesystem::path named = folder / "pass";
    SpillFile file(open(named.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    std::filesystem::remove(named);
    return file;
}

struct SpillCase {
    const char* what;
    std::function<SpillFile(const std::filesystem::path&)> file;
    // Where the finished pass lies.
    bool inFile;
    // A limit on the file's size, past which its writes fail.
    std::optional<rlim_t> fileLimit;
};

void PrintTo(const SpillCase& c, std::ostream* out) {
    *out << c.what;
}

class SpilledPass : public ::testing::TestWithParam<SpillCase> {};

TEST_P(SpilledPass, DecodesToTheSamplesEncoded) {
    const test::ScratchDir scratch;
    std::optional<FileSizeLimit> limit;
    if (GetParam().fileLimit) limit.emplace(*GetParam().fileLimit);
    const std::vector<std::int16_t> samples = Noise(30, 1);
    PassEncoder encoder(samples.size() / 2, GetParam().file(scratch.Path()));
    const std::size_t before = AnonymousResident();
    Encode(encoder, samples);
    const std::size_t encoding = AnonymousResident();
    const std::unique_ptr<KeptPass> kept = encoder.Finish();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->InFile(), GetParam().inFile);
    EXPECT_EQ(kept->Frames(), samples.size() / 2);
    EXPECT_TRUE(Decoded(*kept) == samples) << "the pass does not decode to its samples";
    // A play from inside the pass seeks to its frame, half-way here.
    const std::size_t middle = samples.size() / 4;
    EXPECT_TRUE(Decoded(*kept, middle) == std::vector(samples.begin() + middle * 2, samples.end()))
        << "the pass does not decode from its middle";
    if (GivenBackShows && GetParam().inFile) {
        EXPECT_LT(encoding - std::min(encoding, before), kept->EncodedSize() / 4)
            << "the memory of the bytes moved out was not given back: " << before
            << " bytes before, " << encoding << " with the pass encoded";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpilledPass,
    ::testing::Values(
        SpillCase{"no file", [](const std::filesystem::path&) { return SpillFile(); }, false, {}},
        SpillCase{"an unnamed file", UnnamedFileIn, true, {}},
        SpillCase{"a file that takes nothing",
                  [](const std::filesystem::path&) {
                      return SpillFile(open("/dev/full", O_WRONLY | O_CLOEXEC));
                  },
                  false,
                  {}},
        SpillCase{"a file that fills up after its first megabyte", UnnamedFileIn, false,
                  1024 * 1024}),
    test::RowNameFromWhat());

TEST(SpilledPass, APassRestartedKeepsOnlyWhatFollowsTheRestart) {
    const test::ScratchDir scratch;
    const std::vector<std::int16_t> dropped = Noise(10, 1);
    const std::vector<std::int16_t> kept = Noise(4, 2);
    PassEncoder encoder(dropped.size() / 2, UnnamedFileIn(scratch.Path()));
    Encode(encoder, dropped);
    ASSERT_TRUE(encoder.Restart());
    Encode(encoder, kept);
    const std::unique_ptr<KeptPass> pass = encoder.Finish();
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->InFile());
    EXPECT_EQ(pass->Frames(), kept.size() / 2);
    EXPECT_TRUE(Decoded(*pass) == kept) << "the restarted pass does not decode to its samples";
}

} // namespace
} // namespace fifteen
