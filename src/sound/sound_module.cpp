// The entry points of the sound module, the only names it shows: each hands
// out the sound library's own players.
#include "sound_module.h"

#include "sound.h"

#define FIFTEEN_SOUND_ENTRY extern "C" __attribute__((visibility("default")))

FIFTEEN_SOUND_ENTRY fifteen::MusicPlayer*
fifteen_new_music_player(const std::vector<std::string>& soundfonts) {
    return new fifteen::MediaPlayer(soundfonts);
}

FIFTEEN_SOUND_ENTRY fifteen::CuePlayer* fifteen_new_cue_player() {
    return new fifteen::WaveCues;
}
