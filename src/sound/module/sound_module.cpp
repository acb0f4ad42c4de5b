// The entry points of the sound module, the only names it shows: each hands
// out the sound library's own players, or starts its music. No exception
// leaves them: a failure becomes what the program reports for it.
#include "sound/program/sound_module.h"

#include "synth_music.h"
#include "wave_cues.h"

#include <exception>
#include <string>

#define FIFTEEN_SOUND_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// The cues handed to the program. A cue that fails for any cause is silent,
// as a cue is without a sound output.
class GuardedCues final : public fifteen::CuePlayer {
  public:
    void Play(fifteen::Cue cue) noexcept override {
        try {
            cues_.Play(cue);
            // Nothing to hand on: a cue that fails is silent, and the game
            // goes on with the next click.
            // NOLINTNEXTLINE(bugprone-empty-catch)
        } catch (...) {
        }
    }

  private:
    fifteen::WaveCues cues_;
};

// The cause, for the program's box; when not even that text can be made,
// the program names the failure without it.
void Report(std::string& failure, const std::string& fileName,
            const std::exception_ptr& error) noexcept {
    try {
        failure = fifteen::StartFailure(fileName, error);
    } catch (...) {
        failure.clear();
    }
}

} // namespace

FIFTEEN_SOUND_ENTRY fifteen::StartedMusic* fifteen_start_music(fifteen::CheckedMusic& music,
                                                               const fifteen::PlayEnded& ended,
                                                               std::string& failure) noexcept {
    std::string fileName;
    try {
        fileName = music.fileName;
        return fifteen::StartMusicInPlace(std::move(music), ended).release();
    } catch (...) {
        Report(failure, fileName, std::current_exception());
    }
    return nullptr;
}

FIFTEEN_SOUND_ENTRY fifteen::CuePlayer* fifteen_new_cue_player() noexcept {
    try {
        return new GuardedCues;
    } catch (...) {
        // No cues: the program plays them silently.
        return nullptr;
    }
}
