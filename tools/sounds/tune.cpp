/*
 * Holds the piece as tables of chords and melody steps and expands them into one MIDI track for
 * each instrument. Each builder counts ticks from the start of the piece, so the parts line up
 * only because they share Bar, IntroBars and the chord tables. WriteTune puts the tempo track
 * first, then the five parts, and ends them all at bar 27, which is tick 51840 or 81 s.
 */
#include "tune.h"

#include "midi_writer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace fifteen::sounds {

namespace {

constexpr int Division = 480;
constexpr std::uint32_t Eighth = Division / 2;
constexpr std::uint32_t Bar = 4 * Division;
constexpr int IntroBars = 3;
constexpr int BodyBars = 24;
constexpr std::uint32_t MicrosecondsPerQuarter = 750000; // 80 bpm

enum Channel { Melody = 0, Strings = 1, Vibes = 2, Bass = 3, Drums = 9 };

// General MIDI programs, counted from 0.
constexpr int Marimba = 12;
constexpr int Vibraphone = 11;
constexpr int StringEnsemble = 48;
constexpr int AcousticBass = 32;

// Drum keys on channel 10.
constexpr int Kick = 36;
constexpr int SideStick = 37;
constexpr int ClosedHat = 42;
constexpr int Shaker = 70;

// Notes by name, C4 being middle C.
enum Key : int {
    // Shares its value with MIDI key 0, so that key cannot be used as a note; MelodyTrack tests
    // for it and only moves time on.
    R = 0, // rest
    B3 = 59,
    C4,
    D4 = 62,
    E4 = 64,
    F4,
    G4 = 67,
    A4 = 69,
    B4 = 71,
    C5,
    D5 = 74,
    E5 = 76,
    F5,
    G5 = 79,
    A5 = 81,
    B5 = 83,
    C6,
    D6 = 86,
    E6 = 88
};

struct Step {
    int key;
    int eighths;
};
using Phrase = std::vector<Step>; // one bar: eight eighths

struct Chord {
    int root; // the bass note, in the octave below C3
    std::array<int, 3> tones;
};

// The tones are inverted to stay between B3 and A4, so the held strings move little from chord to
// chord: from CM to Am only G4 shifts, to A4.
const Chord CM{36, {C4, E4, G4}}, Am{45, {C4, E4, A4}}, FM{41, {C4, F4, A4}}, GM{43, {B3, D4, G4}},
    Em{40, {B3, E4, G4}}, Dm{38, {D4, F4, A4}}, G7{43, {B3, F4, G4}};

const std::vector<Chord> IntroChords = {CM, FM, GM};
// Needs one chord for each of the BodyBars, as VibesTrack indexes it by bar number; Tune must have
// as many phrases to stay in step with it.
const std::vector<Chord> BodyChords = {
    CM, Am, FM, GM, CM, Am, FM, GM,  // A
    FM, GM, Em, Am, FM, GM, CM, CM,  // B
    CM, Am, FM, GM, Em, Am, Dm, G7}; // A again, turning back to its start

const std::vector<Phrase> Tune = {
    // A
    {{E5, 2}, {G5, 2}, {C6, 3}, {B5, 1}},
    {{A5, 2}, {E5, 2}, {C5, 4}},
    {{F5, 1}, {G5, 1}, {A5, 2}, {C6, 2}, {A5, 2}},
    {{G5, 4}, {D5, 2}, {B4, 2}},
    {{E5, 2}, {G5, 2}, {C6, 2}, {D6, 1}, {C6, 1}},
    {{B5, 2}, {A5, 2}, {E5, 4}},
    {{F5, 2}, {A5, 2}, {G5, 2}, {F5, 2}},
    {{E5, 2}, {D5, 4}, {R, 2}},
    // B
    {{A5, 3}, {G5, 1}, {F5, 2}, {A5, 2}},
    {{B5, 3}, {A5, 1}, {G5, 4}},
    {{G5, 2}, {E5, 2}, {B5, 2}, {G5, 2}},
    {{A5, 4}, {C6, 2}, {B5, 2}},
    {{A5, 2}, {F5, 2}, {C6, 2}, {A5, 2}},
    {{D6, 3}, {C6, 1}, {B5, 2}, {G5, 2}},
    {{C6, 4}, {G5, 2}, {E5, 2}},
    {{G5, 2}, {E5, 2}, {C5, 4}},
    // A again
    {{E5, 2}, {G5, 2}, {C6, 3}, {B5, 1}},
    {{A5, 2}, {E5, 2}, {C5, 4}},
    {{F5, 1}, {G5, 1}, {A5, 2}, {C6, 2}, {A5, 2}},
    {{G5, 4}, {D5, 2}, {B4, 2}},
    {{G5, 2}, {B5, 2}, {E6, 2}, {D6, 1}, {B5, 1}},
    {{C6, 2}, {A5, 2}, {E5, 4}},
    {{F5, 2}, {A5, 2}, {D6, 2}, {A5, 2}},
    {{B5, 2}, {G5, 2}, {F5, 2}, {D5, 2}},
};

// A small fixed wobble of loudness, so repeated notes do not sound machined.
int Humanise(int velocity, std::uint32_t tick) {
    // The index is the eighth within the bar, so each bar gets the same pattern: a velocity of 92
    // on the third eighth becomes 90.
    static constexpr int Wobble[] = {0, 3, -2, 4, -3, 1, -1, 2};
    return velocity + Wobble[(tick / Eighth) % 8];
}

void Setup(MidiTrack& track, const char* name, int channel, int program, int volume, int pan,
           int reverb) {
    track.Name(0, name);
    // The drums pass -1, which leaves out the program change.
    if (program >= 0) track.Program(0, channel, program);
    track.Controller(0, channel, 7, volume);
    track.Controller(0, channel, 10, pan);
    track.Controller(0, channel, 91, reverb);
}

MidiTrack MelodyTrack() {
    MidiTrack track;
    Setup(track, "Marimba", Melody, Marimba, 110, 60, 50);
    std::uint32_t tick = IntroBars * Bar;
    for (const Phrase& bar : Tune) {
        for (const Step& step : bar) {
            const std::uint32_t length = step.eighths * Eighth;
            // Ending 20 ticks early leaves a small gap before the next note, so an eighth sounds
            // for 220 of its 240 ticks. A rest adds no event, but its length still counts below.
            if (step.key != R) track.Note(tick, length - 20, Melody, step.key, Humanise(92, tick));
            tick += length;
        }
    }
    return track;
}

MidiTrack StringsTrack() {
    MidiTrack track;
    Setup(track, "Strings", Strings, StringEnsemble, 72, 80, 70);
    std::uint32_t tick = 0;
    // Advances the shared tick by a bar for each chord, so the second call carries on where the
    // first ended and the introduction has to be played first.
    const auto play = [&](const std::vector<Chord>& chords, int velocity) {
        for (const Chord& chord : chords) {
            for (int key : chord.tones)
                track.Note(tick, Bar - 10, Strings, key, velocity);
            tick += Bar;
        }
    };
    play(IntroChords, 58);
    play(BodyChords, 50);
    return track;
}

// Rolling chord tones in eighths: the whole introduction, and the second
// half of the body under the melody.
MidiTrack VibesTrack() {
    MidiTrack track;
    Setup(track, "Vibraphone", Vibes, Vibraphone, 80, 40, 60);
    // Indexes into the four keys that roll builds, the chord an octave up with its first tone
    // added on top. CM gives C5 E5 G5 C6 G5 E5 G5 C6.
    static constexpr int Pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    const auto roll = [&](std::uint32_t start, const Chord& chord, int velocity) {
        const std::array<int, 4> keys = {chord.tones[0] + 12, chord.tones[1] + 12,
                                         chord.tones[2] + 12, chord.tones[0] + 24};
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t tick = start + static_cast<std::uint32_t>(i) * Eighth;
            track.Note(tick, Eighth, Vibes, keys[Pattern[i]], Humanise(velocity, tick));
        }
    };
    for (int bar = 0; bar < IntroBars; ++bar)
        roll(bar * Bar, IntroChords[bar], 64);
    // Silent for the first eight bars of the body, then plays through B and the returning A, more
    // softly than in the introduction.
    for (int bar = 8; bar < BodyBars; ++bar)
        roll((IntroBars + bar) * Bar, BodyChords[bar], 44);
    return track;
}

MidiTrack BassTrack() {
    MidiTrack track;
    Setup(track, "Bass", Bass, AcousticBass, 100, 64, 30);
    std::uint32_t tick = Bar; // enters in the second bar of the introduction
    const auto bar = [&](const Chord& chord) {
        // Each bar plays the root for three eighths and again for one, then the fifth and the
        // octave for two each; CM gives keys 36, 36, 43 and 48.
        const int fifth = chord.root + 7;
        track.Note(tick, 3 * Eighth - 20, Bass, chord.root, Humanise(90, tick));
        track.Note(tick + 3 * Eighth, Eighth - 20, Bass, chord.root, 70);
        track.Note(tick + 4 * Eighth, 2 * Eighth - 20, Bass, fifth,
                   Humanise(82, tick + 4 * Eighth));
        track.Note(tick + 6 * Eighth, 2 * Eighth - 20, Bass, chord.root + 12, 76);
        tick += Bar;
    };
    // Starts at chord 1 to match the tick set above; changing one without the other would shift
    // the bass against the harmony.
    for (int i = 1; i < IntroBars; ++i)
        bar(IntroChords[i]);
    for (const Chord& chord : BodyChords)
        bar(chord);
    return track;
}

MidiTrack DrumTrack() {
    MidiTrack track;
    Setup(track, "Drums", Drums, -1, 85, 64, 40);
    // A shaker in the last bar of the introduction, then the kit from 9 s.
    for (int i = 0; i < 8; ++i)
        track.Note(2 * Bar + i * Eighth, Eighth / 2, Drums, Shaker, i % 2 == 0 ? 50 : 36);
    for (int bar = 0; bar < BodyBars; ++bar) {
        const std::uint32_t start = (IntroBars + bar) * Bar;
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t tick = start + i * Eighth;
            track.Note(tick, Eighth / 2, Drums, ClosedHat, Humanise(i % 2 == 0 ? 48 : 34, tick));
        }
        track.Note(start, Eighth, Drums, Kick, 70);
        track.Note(start + 4 * Eighth, Eighth, Drums, Kick, 58);
        track.Note(start + 2 * Eighth, Eighth, Drums, SideStick, 52);
        track.Note(start + 6 * Eighth, Eighth, Drums, SideStick, 52);
        // An extra stroke on the last eighth leads back into the loop. Its note-off falls exactly
        // on the end tick, the latest that MidiTrack::Bytes accepts.
        if (bar == BodyBars - 1) track.Note(start + 7 * Eighth, Eighth, Drums, SideStick, 44);
    }
    return track;
}

} // namespace

void WriteTune(const std::filesystem::path& path) {
    MidiTrack tempo;
    tempo.Name(0, "Fifteen");
    tempo.TimeSignature(0, 4, 2);
    tempo.Tempo(0, MicrosecondsPerQuarter);
    const std::uint32_t end = (IntroBars + BodyBars) * Bar;
    WriteMidi(path, Division,
              {tempo, MelodyTrack(), StringsTrack(), VibesTrack(), BassTrack(), DrumTrack()}, end);
}

} // namespace fifteen::sounds
