// The entry points of the sound module, the only names it shows: each hands
// out the sound library's own players, or starts its music.
#include "sound_module.h"

#include "sound.h"

#define FIFTEEN_SOUND_ENTRY extern "C" __attribute__((visibility("default")))

FIFTEEN_SOUND_ENTRY fifteen::StartedMusic* fifteen_start_music(fifteen::CheckedMusic& music,
                                                               const std::function<void()>& ended,
                                                               std::string& failure) {
    try {
        return fifteen::StartMusicInPlace(std::move(music), ended).release();
    } catch (const fifteen::EMCIDeviceError& error) {
        failure = error.what();
        return nullptr;
    }
}

FIFTEEN_SOUND_ENTRY fifteen::CuePlayer* fifteen_new_cue_player() {
    return new fifteen::WaveCues;
}
