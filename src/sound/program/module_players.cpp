#include "module_players.h"

#include "deferred_start_music.h"
#include "sound_module.h"

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <stop_token>

namespace fifteen {

namespace {

// The sound module, loaded with dlopen and never unloaded: the players it
// makes run its code until the program ends. Loading it again only counts
// one more reference to the same module.
class SoundModule {
  public:
    explicit SoundModule(const std::filesystem::path& folder) {
        const auto path = folder / SoundModuleFile;
        handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle_) error_ = dlerror();
    }
    // The entry point `name`, or null when the module or the entry is missing.
    template <class Function> Function Entry(const char* name) const {
        return handle_ ? reinterpret_cast<Function>(dlsym(handle_, name)) : nullptr;
    }
    const std::string& Error() const { return error_; }

  private:
    void* handle_ = nullptr;
    std::string error_;
};

// Whether the sound module may be loaded now: see HoldSoundModule.
struct ModuleHold {
    std::mutex mutex;
    std::condition_variable_any released;
    bool held = false;
};

ModuleHold& TheModuleHold() {
    static ModuleHold hold;
    return hold;
}

// False when `stop` came first: a player destroyed while the module is held
// back never loads it.
bool WaitForModuleRelease(const std::stop_token& stop) {
    ModuleHold& hold = TheModuleHold();
    std::unique_lock lock(hold.mutex);
    return hold.released.wait(lock, stop, [&hold] { return !hold.held; });
}

// The music's start on the player's start thread: the module is loaded
// there, and starts its synthesizer in place.
std::unique_ptr<StartedMusic> StartInModule(const std::filesystem::path& moduleFolder,
                                            const std::stop_token& stop, CheckedMusic music,
                                            const PlayEnded& ended) {
    if (!WaitForModuleRelease(stop)) return nullptr;
    const SoundModule module(moduleFolder);
    const auto start = module.Entry<StartMusicFunction>(StartMusicEntry);
    if (!start)
        throw EMCIDeviceError(
            OpenFailure(music.fileName, "the sound module cannot be loaded: " + module.Error()));
    const std::string fileName = music.fileName;
    std::string failure;
    std::unique_ptr<StartedMusic> started(start(music, ended, failure));
    if (!started)
        throw EMCIDeviceError(failure.empty() ? OpenFailure(fileName, "it cannot start") : failure);
    return started;
}

// The module's wave cues, loaded with the first cue. Without the module the
// cues are silent, as they are without a sound output.
class ModuleCues final : public CuePlayer {
  public:
    explicit ModuleCues(std::filesystem::path moduleFolder)
        : moduleFolder_(std::move(moduleFolder)) {}

    void Play(Cue cue) override {
        if (!loaded_) {
            loaded_ = true;
            const SoundModule module(moduleFolder_);
            if (auto make = module.Entry<NewCuesFunction>(NewCuesEntry)) cues_.reset(make());
        }
        if (cues_) cues_->Play(cue);
    }

  private:
    const std::filesystem::path moduleFolder_;
    bool loaded_ = false;
    std::unique_ptr<CuePlayer> cues_;
};

} // namespace

void HoldSoundModule() {
    std::lock_guard lock(TheModuleHold().mutex);
    TheModuleHold().held = true;
}

void ReleaseSoundModule() {
    {
        std::lock_guard lock(TheModuleHold().mutex);
        TheModuleHold().held = false;
    }
    TheModuleHold().released.notify_all();
}

std::filesystem::path ProgramFolder() {
    std::error_code failed;
    return std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
}

SoundPlayers ModulePlayers(const std::filesystem::path& moduleFolder,
                           std::vector<std::string> soundfonts) {
    auto start = [moduleFolder](const std::stop_token& stop, CheckedMusic music,
                                const PlayEnded& ended) {
        return StartInModule(moduleFolder, stop, std::move(music), ended);
    };
    return {std::make_unique<DeferredStartMusic>(std::move(soundfonts), std::move(start)),
            std::make_unique<ModuleCues>(moduleFolder)};
}

} // namespace fifteen
