#include "music_checks.h"

#include "players.h"
#include "runtime/regular_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <optional>

namespace fifteen {

namespace {

[[noreturn]] void FailToOpen(const std::string& fileName, const std::string& cause) {
    throw EMCIDeviceError(OpenFailure(fileName, cause));
}

bool StartsWith(const std::uint8_t* bytes, const char* tag) {
    return std::equal(tag, tag + 4, bytes,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The music file, open for reading, read only as far as its chunks reach.
class MidiFileReader {
  public:
    explicit MidiFileReader(const std::string& fileName) : fileName_(fileName) {
        const int failure = file_.Open(fileName.c_str());
        if (failure == ENOENT || failure == ENOTDIR) Fail("the file does not exist");
        // A folder, a pipe or a device is no piece of music, and reading one
        // could never end.
        if (failure == EISDIR || failure == RegularFile::NotRegular) Fail("it is not a file");
        if (failure != 0) Fail("the file cannot be read");
        if (file_.Size() > MaxMusicFileBytes)
            Fail("it is too large for a piece of music (over " +
                 std::to_string(MaxMusicFileBytes >> 20) + " MB)");
        size_ = static_cast<std::size_t>(file_.Size());
    }
    // The header chunk and then every chunk up to the last track the header
    // counts, or to the end of the file: what the synthesizer plays.
    std::vector<std::uint8_t> ReadChunks() {
        if (!Read(4) || !StartsWith(bytes_.data(), "MThd")) Fail("it is not a MIDI file");
        const std::uint32_t headerLength = ReadChunkLength();
        if (headerLength < 6 || !Read(headerLength)) Fail(Damaged);
        const std::uint32_t tracks = (std::uint32_t{bytes_[10]} << 8) | bytes_[11];
        std::uint32_t tracksRead = 0;
        while (tracksRead < tracks && bytes_.size() < size_) {
            const std::size_t tagAt = bytes_.size();
            if (!Read(4) || !IsChunkType(tagAt)) Fail(Damaged);
            const std::uint32_t length = ReadChunkLength();
            // A chunk whose length runs past the file's end does not add up.
            if (!Read(length)) Fail(Damaged);
            if (StartsWith(bytes_.data() + tagAt, "MTrk")) ++tracksRead;
        }
        return std::move(bytes_);
    }

  private:
    static constexpr const char* Damaged = "its MIDI data is damaged";

    [[noreturn]] void Fail(const std::string& cause) const { FailToOpen(fileName_, cause); }

    // Appends the next `count` bytes of the file; false when the file holds
    // fewer before the end it had when it was opened.
    bool Read(std::size_t count) {
        if (count > size_ - bytes_.size()) return false;
        std::size_t at = bytes_.size();
        bytes_.resize(at + count);
        while (at < bytes_.size()) {
            const std::int64_t got = file_.ReadAt(at, bytes_.data() + at, bytes_.size() - at);
            if (got < 0) Fail("the file cannot be read");
            if (got == 0) return false;
            at += static_cast<std::size_t>(got);
        }
        return true;
    }

    std::uint32_t ReadChunkLength() {
        if (!Read(4)) Fail(Damaged);
        const std::uint8_t* length = bytes_.data() + bytes_.size() - 4;
        return (std::uint32_t{length[0]} << 24) | (std::uint32_t{length[1]} << 16) |
               (std::uint32_t{length[2]} << 8) | length[3];
    }

    // A chunk's type is four printable letters: anything else, a run of
    // zeros say, is no chunk.
    bool IsChunkType(std::size_t at) const {
        return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.end(),
                           [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
    }

    std::string fileName_;
    // A member, so that it is closed also when the constructor raises.
    RegularFile file_;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// A soundfont is a RIFF file of the form "sfbk". Whether the synthesizer can
// load the rest is known only when it does.
bool IsSoundfont(const std::string& path) {
    std::array<std::uint8_t, 12> head{};
    RegularFile file;
    return file.Open(path.c_str()) == 0 && file.ReadExactly(0, head.data(), head.size()) &&
           StartsWith(head.data(), "RIFF") && StartsWith(head.data() + 8, "sfbk");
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

std::string StartFailure(const std::string& fileName, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EMCIDeviceError& failure) {
        return failure.what();
    } catch (const std::bad_alloc&) {
        return OpenFailure(fileName, "there is not enough memory to start it");
    } catch (const std::exception& failure) {
        return OpenFailure(fileName, std::string("it cannot start (") + failure.what() + ")");
    } catch (...) {
        return OpenFailure(fileName, "it cannot start");
    }
}

CheckedMusic CheckMusic(const std::string& fileName, const std::vector<std::string>& soundfonts) {
    std::vector<std::uint8_t> midi = MidiFileReader(fileName).ReadChunks();
    std::optional<MidiTiming> timing = MidiTiming::Parse(midi);
    if (!timing) FailToOpen(fileName, "its MIDI data is damaged");
    std::string soundfont = FindSoundfont(soundfonts);
    return {fileName, std::move(midi), std::move(*timing), std::move(soundfont)};
}

} // namespace fifteen
