#include "module_players.h"

#include "sound_module.h"

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <thread>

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

// True on the music's threads while they send an end notification: a Play
// from inside it raises nothing there, and leaves that to the next one.
thread_local bool Notifying = false;

// Whether the sound module may be loaded now: see HoldSoundModule.
struct ModuleGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
};

ModuleGate& Gate() {
    static ModuleGate gate;
    return gate;
}

// The module's music player. The open checks the file and the soundfont at
// once, then hands the rest, from loading the module to the module player's
// own open, to a thread of its own: the window never waits for the module.
// Calls made meanwhile are kept, in order, and handed on once the module's
// player is open; from then on every call goes straight to it.
class ModuleMusic final : public MusicPlayer {
  public:
    ModuleMusic(std::filesystem::path moduleFolder, std::vector<std::string> soundfonts)
        : moduleFolder_(std::move(moduleFolder)), soundfonts_(std::move(soundfonts)) {}
    ~ModuleMusic() override {
        {
            std::lock_guard lock(Gate().mutex);
            closing_ = true;
        }
        Gate().changed.notify_all();
        if (opener_.joinable()) opener_.join();
    }

    // Like the module's own open, closes the music first.
    void Open(const std::string& fileName) override {
        if (opener_.joinable()) opener_.join();
        {
            std::lock_guard lock(mutex_);
            state_ = State::Closed;
        }
        player_.reset();
        CheckMusic(fileName, soundfonts_);
        {
            std::lock_guard lock(mutex_);
            state_ = State::Opening;
            failure_.clear();
        }
        opener_ = std::thread(&ModuleMusic::OpenInModule, this, fileName);
    }
    void SetTimeFormatMilliseconds() override {
        {
            std::lock_guard lock(mutex_);
            milliseconds_ = true;
        }
        HandOn([](MusicPlayer& player) { player.SetTimeFormatMilliseconds(); });
    }
    void SetStartPosition(int milliseconds) override {
        {
            std::lock_guard lock(mutex_);
            startMs_ = milliseconds;
        }
        HandOn([milliseconds](MusicPlayer& player) { player.SetStartPosition(milliseconds); });
    }
    void Play() override {
        std::unique_lock lock(mutex_);
        switch (state_) {
        case State::Closed:
            return;
        case State::Opening:
            pending_.push_back({[](MusicPlayer& player) { player.Play(); }, true});
            return;
        case State::Ready:
            lock.unlock();
            player_->Play();
            return;
        case State::Failed: {
            // The failure came before this play: it ends at once, and the
            // next Play raises the cause, as it would have a moment later.
            state_ = State::FailureEnded;
            const auto ended = notify_;
            lock.unlock();
            SendEnd(ended);
            return;
        }
        case State::FailureEnded:
            // Raised once, and never into the thread that sends the end;
            // the music is closed after it, as the module's player closes
            // after its own late fault.
            if (Notifying) return;
            state_ = State::Closed;
            throw EMCIDeviceError(failure_);
        }
    }
    void SetOnNotify(std::function<void()> notify) override {
        {
            std::lock_guard lock(mutex_);
            notify_ = notify;
        }
        HandOn([notify = std::move(notify)](MusicPlayer& player) { player.SetOnNotify(notify); });
    }

  private:
    // Where the music is: Opening until the module's player has opened, or
    // Failed when it could not; FailureEnded once the play that met the
    // failure has ended, and Closed once the next Play has raised it.
    enum class State { Closed, Opening, Ready, Failed, FailureEnded };

    using Call = std::function<void(MusicPlayer&)>;
    struct KeptCall {
        Call call;
        bool play = false;
    };

    // Runs `call` on the module's player when it is open, or keeps it
    // while the player opens. At other times what it sets is kept in the
    // members, and handed on at the next open.
    void HandOn(Call call) {
        std::unique_lock lock(mutex_);
        if (state_ == State::Ready) {
            lock.unlock();
            call(*player_);
            return;
        }
        if (state_ == State::Opening) pending_.push_back({std::move(call)});
    }

    // Sends `ended`, when there is one, as the end notification.
    static void SendEnd(const std::function<void()>& ended) {
        if (!ended) return;
        const bool outer = Notifying;
        Notifying = true;
        ended();
        Notifying = outer;
    }

    // On the opener thread. A player destroyed while the module is held
    // back never loads it.
    void OpenInModule(const std::string& fileName) {
        {
            std::unique_lock lock(Gate().mutex);
            Gate().changed.wait(lock, [this] { return !Gate().held || closing_; });
            if (closing_) return;
        }
        std::optional<std::string> failure;
        try {
            player_ = NewPlayer(fileName);
            {
                std::lock_guard lock(mutex_);
                player_->SetOnNotify(notify_);
                if (milliseconds_) player_->SetTimeFormatMilliseconds();
                player_->SetStartPosition(startMs_);
            }
            player_->Open(fileName);
        } catch (const EMCIDeviceError& error) {
            failure = error.what();
        }
        if (failure) {
            Fail(std::move(*failure));
            return;
        }
        // The calls kept meanwhile run outside the lock, so that a handler
        // the player calls from inside them may call this player again.
        for (;;) {
            std::vector<KeptCall> calls;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    state_ = State::Ready;
                    return;
                }
                calls.swap(pending_);
            }
            for (const KeptCall& kept : calls)
                kept.call(*player_);
        }
    }

    // The play asked for meanwhile, if any, ends at once; the next Play
    // raises the cause. What else was set is kept for another open.
    void Fail(std::string failure) {
        std::function<void()> ended;
        {
            std::lock_guard lock(mutex_);
            failure_ = std::move(failure);
            const auto plays =
                std::erase_if(pending_, [](const KeptCall& kept) { return kept.play; });
            state_ = plays > 0 ? State::FailureEnded : State::Failed;
            if (plays > 0) ended = notify_;
        }
        SendEnd(ended);
    }

    std::unique_ptr<MusicPlayer> NewPlayer(const std::string& fileName) const {
        const SoundModule module(moduleFolder_);
        const auto make = module.Entry<NewMusicFunction>(NewMusicEntry);
        if (!make)
            throw EMCIDeviceError(
                OpenFailure(fileName, "the sound module cannot be loaded: " + module.Error()));
        return std::unique_ptr<MusicPlayer>(make(soundfonts_));
    }

    const std::filesystem::path moduleFolder_;
    const std::vector<std::string> soundfonts_;
    std::thread opener_;
    // Under the gate's mutex.
    bool closing_ = false;
    // Made and opened on the opener thread; used by the caller's thread only
    // once Ready.
    std::unique_ptr<MusicPlayer> player_;

    std::mutex mutex_;
    State state_ = State::Closed;
    std::vector<KeptCall> pending_;
    std::function<void()> notify_;
    bool milliseconds_ = false;
    int startMs_ = 0;
    std::string failure_;
};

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
    std::lock_guard lock(Gate().mutex);
    Gate().held = true;
}

void ReleaseSoundModule() {
    {
        std::lock_guard lock(Gate().mutex);
        Gate().held = false;
    }
    Gate().changed.notify_all();
}

std::filesystem::path ProgramFolder() {
    std::error_code failed;
    return std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
}

SoundPlayers ModulePlayers(const std::filesystem::path& moduleFolder,
                           std::vector<std::string> soundfonts) {
    return {std::make_unique<ModuleMusic>(moduleFolder, std::move(soundfonts)),
            std::make_unique<ModuleCues>(moduleFolder)};
}

} // namespace fifteen
