// The files the sound plays from the working directory, and where the
// music's loop starts.
#pragma once

namespace fifteen {

inline constexpr const char* MoveCueFile = "launch_deny2.wav";
inline constexpr const char* NoMoveCueFile = "m3_pump.wav";
inline constexpr const char* WinCueFile = "awp1.wav";
inline constexpr const char* MusicFile = "g_3.mid";
inline constexpr int MusicLoopStartMs = 9000;

} // namespace fifteen
