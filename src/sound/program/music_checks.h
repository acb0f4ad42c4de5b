// What opening the music checks at once, before any synthesizer starts: the
// file is there, is no larger than a piece of music can be, and is a
// standard MIDI file whose chunks add up and whose tempo map reads; and a
// soundfont is installed. Plain C++, without SDL or the synthesizer, so that
// the program's stand-in and the sound module's player run the same checks.
#pragma once

#include "midi_timing.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fifteen {

inline constexpr const char* SoundfontFolder = "/usr/share/sounds/sf2";

// The largest music file the game takes. A General MIDI piece takes kilobytes
// (the game's own 6 kB), the longest a few megabytes: a larger file is no
// piece any player would take, and reading it would hold the window back and
// cost its size in memory. It is refused from its size alone, unread.
inline constexpr std::uintmax_t MaxMusicFileBytes = std::uintmax_t{16} << 20;

// The General MIDI soundfonts the music looks for, in order of preference,
// in Debian's soundfont folder or, for a test, in a folder of its own.
std::vector<std::string> DefaultSoundfonts(const std::filesystem::path& folder = SoundfontFolder);

// The text of every failure to open the music file `fileName`.
std::string OpenFailure(const std::string& fileName, const std::string& cause);

// The text of a start of the music file `fileName` that raised `error`: an
// EMCIDeviceError's own, else the open's failure naming the cause (memory
// that ran out, a thread that could not be made, ...).
std::string StartFailure(const std::string& fileName, const std::exception_ptr& error);

// A music file that passed the checks, and the soundfont to play it with.
struct CheckedMusic {
    std::string fileName;
    std::vector<std::uint8_t> midi;
    MidiTiming timing;
    std::string soundfont;
};

// Reads and checks the music file and finds the first soundfont of
// `soundfonts` whose file begins as a soundfont does; raises EMCIDeviceError
// naming the cause. Only the header and the chunks up to the last track are
// read, and all that is read is kept in `midi`: a file's tail past its
// tracks is never read.
CheckedMusic CheckMusic(const std::string& fileName, const std::vector<std::string>& soundfonts);

} // namespace fifteen
