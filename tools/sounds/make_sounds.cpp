// Writes the game's sound files into the folder named on the command line.
#include "cues.h"
#include "tune.h"
#include "wave_writer.h"

#include <exception>
#include <filesystem>
#include <iostream>

// Returns 0 on success, 1 when writing fails and 2 on wrong usage. The first failure stops the
// run, and files finished before it stay. The output names do not describe the sounds; the calls
// below pair them.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sounds <output folder>\n";
        return 2;
    }
    using namespace fifteen::sounds;
    const std::filesystem::path out = argv[1];
    try {
        WriteWave(out / "launch_deny2.wav", WoodenSlide());
        WriteWave(out / "m3_pump.wav", DullKnock());
        WriteWave(out / "awp1.wav", Fanfare());
        WriteTune(out / "g_3.mid");
    } catch (const std::exception& error) {
        std::cerr << "make_sounds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
