// Feeds arbitrary bytes to the settings reader as "User.ini" and checks the
// switches and the error flag (which brings up the message box) against a
// reading of the settings rules written here on its own.
#include "game_file.h"
#include "settings/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fifteen::fuzz {
namespace {

struct Result {
    bool soundOn = false;
    bool musicOn = false;
    bool settingsError = false;

    bool operator==(const Result&) const = default;
};

// Lines end at LF; every CR is either part of a CR LF line end or a stray
// byte dropped from the text. A line past the end of the file is empty,
// which matches none of the words.
class ReferenceLines {
  public:
    explicit ReferenceLines(std::string_view bytes) : bytes_(bytes) {}

    std::string Next() {
        std::string text;
        while (at_ < bytes_.size()) {
            const char c = bytes_[at_++];
            if (c == '\n') break;
            if (c != '\r') text.push_back(c);
        }
        return text;
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

Result Reference(std::string_view bytes, bool initially) {
    ReferenceLines lines(bytes);
    Result want{initially, initially, false};
    if (lines.Next() == "[sound]") {
        want.soundOn = lines.Next() == "true";
    } else {
        want.settingsError = true;
    }
    if (lines.Next() == "[music]") {
        want.musicOn = lines.Next() == "true";
    } else {
        want.settingsError = true;
    }
    return want;
}

// Both starting values of the switches, so that a switch a mismatched
// header leaves alone is seen to keep its value.
void Check(std::string_view bytes, bool initially) {
    GameState game;
    game.SoundOn = game.MusicOn = initially;
    ReadSettings(game);
    const Result got{game.SoundOn, game.MusicOn, game.SettingsError};
    const Result want = Reference(bytes, initially);
    if (got != want) {
        std::fprintf(stderr,
                     "settings from %d: want sound=%d music=%d error=%d, "
                     "got sound=%d music=%d error=%d\n",
                     initially, want.soundOn, want.musicOn, want.settingsError, got.soundOn,
                     got.musicOn, got.settingsError);
        std::abort();
    }
}

} // namespace
} // namespace fifteen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fifteen;
    static const fuzz::GameFile file(SettingsFileName);
    file.Hold(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    file.Visit([&] {
        fuzz::Check(bytes, false);
        fuzz::Check(bytes, true);
    });
    return 0;
}
