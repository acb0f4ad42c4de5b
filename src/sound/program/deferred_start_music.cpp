#include "deferred_start_music.h"

#include <exception>
#include <system_error>
#include <utility>

namespace fifteen {

namespace {

// True on a thread while it sends an end notification. A Play from inside
// it must not reopen the output the notification may run on, nor raise into
// the thread that sent it: a failure waits for the next Play from the
// caller's own thread.
thread_local bool Notifying = false;

// The text the next Play raises for a start that raised `error`; empty when
// not even that could be made.
std::string ReportedFailure(const std::string& fileName, const std::exception_ptr& error) noexcept {
    try {
        return StartFailure(fileName, error);
    } catch (...) {
        return {};
    }
}

} // namespace

DeferredStartMusic::DeferredStartMusic(std::vector<std::string> soundfonts, StartMusic start)
    : soundfonts_(std::move(soundfonts)), start_(std::move(start)) {}

DeferredStartMusic::~DeferredStartMusic() {
    Close();
}

void DeferredStartMusic::Open(const std::string& fileName) {
    Close();
    CheckedMusic music = CheckMusic(fileName, soundfonts_);
    {
        std::lock_guard lock(mutex_);
        state_ = State::Starting;
        closing_ = false;
        failure_.clear();
    }
    try {
        starter_ = std::jthread(
            [this](std::stop_token stop, CheckedMusic checked) {
                RunStart(std::move(stop), std::move(checked));
            },
            std::move(music));
    } catch (const std::system_error&) {
        // No thread to start on: the music cannot be opened.
        std::lock_guard lock(mutex_);
        state_ = State::Closed;
        throw EMCIDeviceError(StartFailure(fileName, std::current_exception()));
    }
}

void DeferredStartMusic::SetTimeFormatMilliseconds() {
    // Milliseconds are the only unit this player knows; the call stays so
    // that the game reads as it plays.
}

void DeferredStartMusic::SetStartPosition(int milliseconds) {
    std::lock_guard lock(mutex_);
    startMs_ = milliseconds;
}

void DeferredStartMusic::Play() {
    std::unique_lock lock(mutex_);
    switch (state_) {
    case State::Closed:
        return;
    case State::Starting:
        playWanted_ = true;
        return;
    case State::Ready: {
        if (closing_) return;
        StartedMusic* music = music_.get();
        const int startMs = startMs_;
        lock.unlock();
        // Each pass brings back an output lost meanwhile, so the music
        // returns after a sound server's restart even when no cue plays.
        music->Play(startMs, !Notifying);
        return;
    }
    case State::Failed:
        // The start failed before this play: it ends at once, and the next
        // Play raises the cause, as it would have a moment later.
        state_ = State::FailureEnded;
        lock.unlock();
        SendEnd();
        return;
    case State::FailureEnded: {
        if (Notifying) return;
        state_ = State::Closed;
        std::string cause = std::exchange(failure_, {});
        // A music that failed plays nothing more. Let go of outside the lock:
        // its destruction waits for an end under way, which takes the lock.
        std::unique_ptr<StartedMusic> failed = std::move(music_);
        lock.unlock();
        failed.reset();
        throw EMCIDeviceError(cause);
    }
    }
}

void DeferredStartMusic::SetOnNotify(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    notify_ = std::move(notify);
}

// On the starter thread: the music is ready, with the play asked for
// meanwhile begun, or the cause of its failure is kept for the next Play.
void DeferredStartMusic::RunStart(std::stop_token stop, CheckedMusic music) {
    std::unique_ptr<StartedMusic> started;
    std::optional<std::string> failure;
    // Whatever the start raises is its failure: nothing may leave the thread.
    std::string fileName;
    try {
        fileName = music.fileName;
        started = start_(std::move(stop), std::move(music),
                         [this](const std::optional<std::string>& cause) {
                             if (cause) Fail(*cause);
                             SendEnd();
                         });
    } catch (...) {
        failure = ReportedFailure(fileName, std::current_exception());
    }
    // Declared after `started`, so released before a music that is not
    // kept is destroyed: its destruction may wait for a notification.
    std::unique_lock lock(mutex_);
    if (closing_ || (!started && !failure)) return;
    if (failure) {
        failure_ = std::move(*failure);
        const bool ended = std::exchange(playWanted_, false);
        state_ = ended ? State::FailureEnded : State::Failed;
        lock.unlock();
        if (ended) SendEnd();
        return;
    }
    music_ = std::move(started);
    state_ = State::Ready;
    StartedMusic* ready = music_.get();
    const bool play = std::exchange(playWanted_, false);
    const int startMs = startMs_;
    lock.unlock();
    // The output has just been opened by the start.
    if (play) ready->Play(startMs, false);
}

// The started music cannot go on: the play ending now is the one that met
// the failure, and the next Play raises it.
void DeferredStartMusic::Fail(const std::string& cause) {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    failure_ = cause;
    state_ = State::FailureEnded;
}

void DeferredStartMusic::SendEnd() {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        notify = notify_;
    }
    if (!notify) return;
    const bool outer = Notifying;
    Notifying = true;
    notify();
    Notifying = outer;
}

// A start under way is asked to stop and waited for: only a close that comes
// within the first moments after the open can meet one.
void DeferredStartMusic::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    if (starter_.joinable()) {
        starter_.request_stop();
        starter_.join();
    }
    std::unique_ptr<StartedMusic> music;
    {
        std::lock_guard lock(mutex_);
        music = std::move(music_);
        state_ = State::Closed;
        playWanted_ = false;
    }
    // Outside the lock: stopping the music waits for a notification under
    // way, which takes the lock.
    music.reset();
}

} // namespace fifteen
