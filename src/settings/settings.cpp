#include "settings/settings.h"

#include "runtime/text_file.h"

namespace fifteen {

namespace {

// Lines are compared with words of at most seven bytes ("[sound]"), so the
// reader keeps no more than that of any line, however long it is.
constexpr std::size_t LongestWord = 7;

} // namespace

void ReadSettings(GameState& game) {
    TextFile file;
    file.Open(SettingsFileName);
    // A header that does not match consumes only its own line: the next
    // line is then taken as the next header.
    if (file.ReadLine(LongestWord) == "[sound]") {
        game.SoundOn = file.ReadLine(LongestWord) == "true";
    } else {
        game.SettingsError = true;
    }
    if (file.ReadLine(LongestWord) == "[music]") {
        game.MusicOn = file.ReadLine(LongestWord) == "true";
    } else {
        game.SettingsError = true;
    }
    file.Close();
}

} // namespace fifteen
