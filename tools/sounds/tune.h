// The background music: a calm piece for marimba, strings, vibraphone, bass
// and light drums at 80 beats a minute in 4/4, so every bar lasts 3 s. Three
// bars of introduction end at exactly 9 s, where the body begins; the body's
// last bar is a dominant chord that leads back into its own first bar, since
// the game loops the piece from 9 s to its end.
#pragma once

#include <filesystem>

namespace fifteen::sounds {

void WriteTune(const std::filesystem::path& path);

} // namespace fifteen::sounds
