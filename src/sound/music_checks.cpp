#include "music_checks.h"

#include "players.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>

namespace fifteen {

namespace {

[[noreturn]] void FailToOpen(const std::string& fileName, const std::string& cause) {
    throw EMCIDeviceError(OpenFailure(fileName, cause));
}

std::vector<std::uint8_t> ReadMidiFile(const std::string& fileName) {
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status)) FailToOpen(fileName, "the file does not exist");
    // A folder, a pipe or a device is no piece of music, and reading one
    // could fail in the stream library or never end.
    if (!std::filesystem::is_regular_file(status)) FailToOpen(fileName, "it is not a file");
    std::vector<std::uint8_t> bytes;
    bool readable = false;
    try {
        std::ifstream in(fileName, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        readable = in || in.eof();
    } catch (const std::ios_base::failure&) {
        readable = false;
    }
    if (!readable) FailToOpen(fileName, "the file cannot be read");
    return bytes;
}

bool StartsWith(const std::uint8_t* bytes, const char* tag) {
    return std::equal(tag, tag + 4, bytes,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A standard MIDI file begins with its header chunk.
bool IsMidiFile(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 4 && StartsWith(bytes.data(), "MThd");
}

// A soundfont is a RIFF file of the form "sfbk". Whether the synthesizer can
// load the rest is known only when it does.
bool IsSoundfont(const std::string& path) {
    std::array<char, 12> head{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(head.data(), head.size())) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());
    return StartsWith(bytes, "RIFF") && StartsWith(bytes + 8, "sfbk");
}

std::string FindSoundfont(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates)
        if (IsSoundfont(path)) return path;
    std::string list;
    for (const std::string& path : candidates)
        list += (list.empty() ? "" : ", ") + path;
    throw EMCIDeviceError("No General MIDI soundfont is installed (looked for " + list + ")");
}

} // namespace

// The piece was written and balanced on TimGM6mb, which the game's package
// depends on: it comes first, before the system's choice of default, which
// may be a soundfont many times larger that starts far slower.
std::vector<std::string> DefaultSoundfonts(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    for (const char* name : {"TimGM6mb.sf2", "default-GM.sf2", "FluidR3_GM.sf2"})
        paths.push_back((folder / name).string());
    return paths;
}

std::string OpenFailure(const std::string& fileName, const std::string& cause) {
    return "Cannot open the music file " + fileName + ": " + cause;
}

CheckedMusic CheckMusic(const std::string& fileName, const std::vector<std::string>& soundfonts) {
    std::vector<std::uint8_t> midi = ReadMidiFile(fileName);
    if (!IsMidiFile(midi)) FailToOpen(fileName, "it is not a MIDI file");
    std::optional<MidiTiming> timing = MidiTiming::Parse(midi);
    if (!timing) FailToOpen(fileName, "its MIDI data is damaged");
    std::string soundfont = FindSoundfont(soundfonts);
    return {std::move(midi), std::move(*timing), std::move(soundfont)};
}

} // namespace fifteen
