// The program's stand-in for the music, without the sound module: the open
// checks what it can itself, and a module that cannot be loaded is a late
// failure, reported as the module's own player reports one.
#include "row_name.h"
#include "scratch_dir.h"
#include "sound/program/module_players.h"
#include "sound/program/sound_files.h"
#include "sound/program/sound_module.h"
#include "support/fixtures.h"
#include "support/notifications.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace fifteen {
namespace {

using namespace std::chrono_literals;

// Each test's scratch folder is also the working directory, where the game
// finds its music; the soundfonts are looked for in it, and it holds no
// module.
using Folder = test::ScratchWorkingDir;

// The first soundfont the music looks for in the folder.
std::string Soundfont(const Folder& folder) {
    return DefaultSoundfonts(folder.Path())[0];
}

// A file that begins as a soundfont does: enough for the quick check.
void WriteSoundfont(const Folder& folder) {
    folder.Write(Soundfont(folder),
                 {'R', 'I', 'F', 'F', 8, 0, 0, 0, 's', 'f', 'b', 'k', 0, 0, 0, 0});
}

const std::vector<std::uint8_t> APiece = test::SimplePiece({{9.0, 0.5}}, 10.0);

struct OpenCase {
    const char* what;
    // Writes what the music's open finds in the folder.
    std::function<void(const Folder&)> setUp;
    // Empty: the message that no soundfont is installed.
    std::string message;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.what;
}

class ModuleMusicOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(ModuleMusicOpen, ChecksTheFileAndTheSoundfontWithoutTheModule) {
    const OpenCase& c = GetParam();
    Folder folder;
    c.setUp(folder);
    const auto soundfonts = DefaultSoundfonts(folder.Path());
    const std::string message =
        c.message.empty() ? "No General MIDI soundfont is installed (looked for " + soundfonts[0] +
                                ", " + soundfonts[1] + ", " + soundfonts[2] + ")"
                          : c.message;
    test::Notifications ended;
    {
        SoundPlayers players = ModulePlayers(folder.Path(), soundfonts);
        players.music->SetOnNotify(ended.Callback());
        try {
            players.music->Open(MusicFile);
            ADD_FAILURE() << "the open succeeded";
        } catch (const EMCIDeviceError& error) {
            EXPECT_EQ(error.what(), message);
        }
        players.music->SetStartPosition(MusicLoopStartMs);
        EXPECT_NO_THROW(players.music->Play());
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(ended.Count(), 0);
}

std::vector<OpenCase> OpenCases() {
    const auto soundfontAnd = [](auto writeMusic) {
        return [writeMusic](const Folder& f) {
            WriteSoundfont(f);
            writeMusic(f);
        };
    };
    return {
        {"file missing", WriteSoundfont,
         "Cannot open the music file g_3.mid: the file does not exist"},
        {"a folder",
         soundfontAnd([](const Folder&) { std::filesystem::create_directory(MusicFile); }),
         "Cannot open the music file g_3.mid: it is not a file"},
        {"not MIDI", soundfontAnd([](const Folder& f) {
             f.Write(MusicFile, {'R', 'I', 'F', 'F', 0, 0, 0, 0});
         }),
         "Cannot open the music file g_3.mid: it is not a MIDI file"},
        {"damaged", soundfontAnd([](const Folder& f) {
             f.Write(MusicFile, {APiece.begin(), APiece.end() - 8});
         }),
         "Cannot open the music file g_3.mid: its MIDI data is damaged"},
        // A piece, and a file named as a soundfont that is none inside.
        {"no soundfont",
         [](const Folder& f) {
             f.Write(MusicFile, APiece);
             f.Write(Soundfont(f), {'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A', 'V', 'E'});
         },
         ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Folders, ModuleMusicOpen, testing::ValuesIn(OpenCases()),
                         test::RowNameFromWhat());

// The open succeeds; the module is missing, so the play ends, the next Play
// raises the cause, and after that the music is closed.
struct LateCase {
    const char* what;
    // How long the game waits after the open before it plays: the failure
    // comes either while the play waits for the module or before.
    std::chrono::milliseconds beforePlay;
};

void PrintTo(const LateCase& c, std::ostream* out) {
    *out << c.what;
}

class ModuleMusicWithoutTheModule : public testing::TestWithParam<LateCase> {};

TEST_P(ModuleMusicWithoutTheModule, EndsThePlayAndTheNextPlayRaisesTheCause) {
    Folder folder;
    WriteSoundfont(folder);
    folder.Write(MusicFile, APiece);
    test::Notifications ended;
    {
        SoundPlayers players = ModulePlayers(folder.Path(), DefaultSoundfonts(folder.Path()));
        players.music->SetOnNotify(ended.Callback());
        players.music->Open(MusicFile);
        players.music->SetTimeFormatMilliseconds();
        players.music->SetStartPosition(MusicLoopStartMs);
        std::this_thread::sleep_for(GetParam().beforePlay);
        players.music->Play();
        ASSERT_TRUE(ended.WaitFor(1, 5s));
        players.music->SetStartPosition(MusicLoopStartMs);
        try {
            players.music->Play();
            ADD_FAILURE() << "the play after the failure did not raise";
        } catch (const EMCIDeviceError& error) {
            const std::string expected =
                "Cannot open the music file g_3.mid: the sound module cannot be loaded: " +
                (folder.Path() / SoundModuleFile).string();
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
        }
        EXPECT_NO_THROW(players.music->Play());
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(ended.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(When, ModuleMusicWithoutTheModule,
                         testing::Values(LateCase{"played at once", 0ms},
                                         LateCase{"played after the failure", 300ms}),
                         test::RowNameFromWhat());

// A piece that starts playing while the sound module is held back.
class ModuleMusicHeldBack : public testing::Test {
  protected:
    void SetUp() override {
        WriteSoundfont(folder_);
        folder_.Write(MusicFile, APiece);
        HoldSoundModule();
        players_.emplace(ModulePlayers(folder_.Path(), DefaultSoundfonts(folder_.Path())));
        players_->music->SetOnNotify(ended_.Callback());
        players_->music->Open(MusicFile);
        players_->music->Play();
    }

    Folder folder_;
    test::Notifications ended_;
    std::optional<SoundPlayers> players_;
};

// Held back, the module is not looked for until it is released.
TEST_F(ModuleMusicHeldBack, LoadsTheModuleOnlyOnceReleased) {
    EXPECT_FALSE(ended_.WaitFor(1, 300ms)) << "the missing module was found missing";
    ReleaseSoundModule();
    EXPECT_TRUE(ended_.WaitFor(1, 5s));
    EXPECT_THROW(players_->music->Play(), EMCIDeviceError);
}

// A player destroyed while the module is held back never looks for it, and
// its destruction does not wait.
TEST_F(ModuleMusicHeldBack, APlayerDestroyedMeanwhileNeverLooksForIt) {
    players_.reset();
    ReleaseSoundModule();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ended_.Count(), 0);
}

} // namespace
} // namespace fifteen
