// The three cue sounds, synthesised from scratch.
#pragma once

#include "wave_writer.h"

namespace fifteen::sounds {

// A tile sliding home: a short swish of filtered noise ending in a soft
// woody click, about 0.2 s.
Stereo WoodenSlide();
// A tile that cannot move: a low, damped knock, about 0.15 s.
Stereo DullKnock();
// A solved board: a bright brass-like rising arpeggio and a held final
// chord, about 1.5 s.
Stereo Fanfare();

} // namespace fifteen::sounds
