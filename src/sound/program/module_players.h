// The program's side of the sound: one stand-in for each player that loads
// the sound module on first use and hands every call on to the module's own
// player. Needs neither SDL nor the module to build.
#pragma once

#include "music_checks.h"
#include "players.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fifteen {

// Holds the loading of the sound module back, for the music opened from
// now on, until ReleaseSoundModule. The program holds it while Qt starts and
// its window is first painted: the module's many libraries would otherwise
// load beside Qt's own and both would wait on the dynamic loader.
void HoldSoundModule();
void ReleaseSoundModule();

// The folder the program runs from, where the sound module is built and
// installed beside it.
std::filesystem::path ProgramFolder();

// The real music player and wave cues, from the sound module in
// `moduleFolder`. The music is a DeferredStartMusic: its open makes the
// quick checks itself, with the soundfonts `soundfonts`, and returns; on its
// start thread the module is loaded and starts the synthesizer in place with
// the music checked here, so the file is read once. Should the module not
// load, or its start fail, the play waiting for it ends and the next Play
// raises the cause.
SoundPlayers ModulePlayers(const std::filesystem::path& moduleFolder = ProgramFolder(),
                           std::vector<std::string> soundfonts = DefaultSoundfonts());

} // namespace fifteen
