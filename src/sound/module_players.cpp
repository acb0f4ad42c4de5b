#include "module_players.h"

#include "sound_module.h"

#include <dlfcn.h>
#include <filesystem>
#include <future>

namespace fifteen {

namespace {

// The sound module, loaded at most once per process and never unloaded: the
// players it makes run its code until the program ends.
class SoundModule {
  public:
    static const SoundModule& Loaded() {
        static const SoundModule module;
        return module;
    }
    // The entry point `name`, or null when the module or the entry is missing.
    template <class Function> Function Entry(const char* name) const {
        return handle_ ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
    }
    const std::string& Error() const { return error_; }

  private:
    SoundModule() {
        std::error_code failed;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
        const auto path = program.parent_path() / SoundModuleFile;
        handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle_) error_ = dlerror();
    }

    void* handle_ = nullptr;
    std::string error_;
};

// The module's music player, made when the music is opened. What the game
// sets before that is handed on to it.
class ModuleMusic final : public MusicPlayer {
  public:
    explicit ModuleMusic(bool prepare) {
        if (prepare) prepared_ = std::async(std::launch::async, &ModuleMusic::Prepare);
    }
    ~ModuleMusic() override {
        player_.reset();
        if (prepared_.valid()) prepared_.wait();
    }

    void Open(const std::string& fileName) override {
        if (prepared_.valid()) prepared_.wait();
        if (!player_) player_ = NewPlayer(fileName);
        player_->Open(fileName);
    }
    void SetTimeFormatMilliseconds() override {
        if (player_) player_->SetTimeFormatMilliseconds();
    }
    void SetStartPosition(int milliseconds) override {
        startMs_ = milliseconds;
        if (player_) player_->SetStartPosition(milliseconds);
    }
    void Play() override {
        if (player_) player_->Play();
    }
    void SetOnNotify(std::function<void()> notify) override {
        notify_ = std::move(notify);
        if (player_) player_->SetOnNotify(notify_);
    }

  private:
    static void Prepare() {
        if (auto prepare = SoundModule::Loaded().Entry<PrepareMusicFunction>(PrepareMusicEntry))
            prepare();
    }

    std::unique_ptr<MusicPlayer> NewPlayer(const std::string& fileName) const {
        const SoundModule& module = SoundModule::Loaded();
        const auto make = module.Entry<NewMusicFunction>(NewMusicEntry);
        if (!make)
            throw EMCIDeviceError("Cannot open the music file " + fileName +
                                  ": the sound module cannot be loaded: " + module.Error());
        std::unique_ptr<MusicPlayer> player(make());
        player->SetOnNotify(notify_);
        player->SetStartPosition(startMs_);
        return player;
    }

    std::future<void> prepared_;
    std::unique_ptr<MusicPlayer> player_;
    std::function<void()> notify_;
    int startMs_ = 0;
};

// The module's wave cues, loaded with the first cue. Without the module the
// cues are silent, as they are without a sound output.
class ModuleCues final : public CuePlayer {
  public:
    void Play(Cue cue) override {
        if (!loaded_) {
            loaded_ = true;
            if (auto make = SoundModule::Loaded().Entry<NewCuesFunction>(NewCuesEntry))
                cues_.reset(make());
        }
        if (cues_) cues_->Play(cue);
    }

  private:
    bool loaded_ = false;
    std::unique_ptr<CuePlayer> cues_;
};

} // namespace

SoundPlayers ModulePlayers(bool musicExpected) {
    return {std::make_unique<ModuleMusic>(musicExpected), std::make_unique<ModuleCues>()};
}

} // namespace fifteen
