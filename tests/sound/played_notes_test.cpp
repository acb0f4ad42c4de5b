// The notes a piece plays and the presets they sound with, as the
// synthesizer's channels would choose them.
#include "row_name.h"
#include "sound/module/played_notes.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace fifteen {

// googletest finds this overload through the argument's own namespace, so it stands outside the
// unnamed one below. The int{} matters for byte-wide fields, which a stream would print as
// characters: key 60 would show as "<".
void PrintTo(const PlayedNote& note, std::ostream* out) {
    *out << "{bank " << note.bank << " program " << int{note.program} << " key " << int{note.key}
         << " velocity " << int{note.velocity} << " channel " << int{note.channel} << "}";
}

namespace {

using test::GsParameter;
using test::MidiFile;
using test::MidiTrack;
using test::Sysex;

// One row of the table: the bytes of a MIDI file and what the scan must return for them.
struct ScanCase {
    const char* what;
    std::vector<std::uint8_t> midi;
    // No value means that the scan must give no list at all, which differs from an empty list for
    // a piece without notes. The order of the notes counts, since vectors compare element by
    // element: the rows list them by bank, then program, then key, not by time.
    std::optional<std::vector<PlayedNote>> notes;
};

// Without this, googletest would fall back on dumping the row's raw bytes in its messages.
void PrintTo(const ScanCase& scan, std::ostream* out) {
    *out << scan.what;
}

// Puts event number i, counted from 0, at tick 10 * i, so no two events share a tick and their
// order is never in doubt. The bytes go in as given: a row may leave out the status byte, as {60,
// 0} does to use running status from the event before it.
std::vector<std::uint8_t> OneTrack(const std::vector<std::vector<std::uint8_t>>& events) {
    MidiTrack track;
    std::uint32_t tick = 0;
    for (const auto& event : events) {
        track.Event(tick, event);
        tick += 10;
    }
    // The tick has already moved past the last event: three events at 0, 10 and 20 end the track
    // at 30.
    track.End(tick);
    return MidiFile(480, {track});
}

// Program 7 and bank 2 chosen in one track, the notes played in another.
std::vector<std::uint8_t> TwoTracksForOneChannel() {
    // Both tracks use channel 0. Although the note at tick 10 follows both choices at tick 0, the
    // row expects banks 0 and 2 each paired with programs 0 and 7, four entries for one note.
    MidiTrack sounds;
    sounds.Event(0, {0xB0, 0, 2});
    sounds.Event(0, {0xC0, 7});
    sounds.End(100);
    MidiTrack notes;
    notes.Event(10, {0x90, 60, 100});
    notes.End(100);
    return MidiFile(480, {sounds, notes});
}

// Program 5 chosen and played in one track, a GM reset sent from another at
// the same tick as the program change: before it when that track comes first,
// after it (in the same turn) when it comes second.
std::vector<std::uint8_t> ResetFromAnotherTrack(bool resetFirst) {
    // Only the order of the tracks in the file differs between the two results, as the reset and
    // the program change share tick 0. The note waits until tick 100, so both have happened by
    // then: with the reset first it has program 5 alone, otherwise 0 or 5.
    MidiTrack reset;
    reset.Event(0, Sysex({0x7E, 0x7F, 0x09, 0x01}));
    reset.End(200);
    MidiTrack piano;
    piano.Event(0, {0xC0, 5});
    piano.Event(100, {0x90, 60, 100});
    piano.End(200);
    return resetFirst ? MidiFile(480, {reset, piano}) : MidiFile(480, {piano, reset});
}

// The low four bits of a status byte are the channel, so 0x99 plays on channel 9, the drum
// channel. One note may give several entries, one for each preset it could sound with: bank 5
// chosen on the drum channel gives bank 128 if ignored and 128 + 5 = 133 if added. In the row with
// the GS drum part, key 40 comes before the program change and gets two banks times two programs,
// while key 41 comes after it and gets only the two banks with program 25.
std::vector<ScanCase> ScanCases() {
    return {
        {"a channel without a program change plays program 0, the drum channel bank 128",
         OneTrack({{0x90, 60, 100}, {0x99, 36, 90}}),
         std::vector<PlayedNote>{{0, 0, 60, 100, 0}, {128, 0, 36, 90, 9}}},
        {"a bank select takes effect at the next program change",
         OneTrack({{0xB1, 0, 0},
                   {0xC1, 5},
                   {0x91, 60, 100},
                   {0xB1, 0, 8},
                   {0x91, 61, 100},
                   {0xC1, 6},
                   {0x91, 62, 100}}),
         std::vector<PlayedNote>{{0, 5, 60, 100, 1}, {0, 5, 61, 100, 1}, {8, 6, 62, 100, 1}}},
        {"controller 32 is ignored; on the drum channel a bank select is ignored or adds 128",
         OneTrack({{0xB2, 0, 1},
                   {0xB2, 32, 7},
                   {0xC2, 4},
                   {0x92, 70, 20},
                   {0xB9, 0, 5},
                   {0xC9, 25},
                   {0x99, 38, 127}}),
         std::vector<PlayedNote>{{1, 4, 70, 20, 2}, {128, 25, 38, 127, 9}, {133, 25, 38, 127, 9}}},
        {"a note before the first program change may sound with any of the channel's presets",
         OneTrack({{0x93, 50, 80}, {0xC3, 10}, {0x93, 51, 80}}),
         std::vector<PlayedNote>{{0, 0, 50, 80, 3}, {0, 10, 50, 80, 3}, {0, 10, 51, 80, 3}}},
        {"a note-on of velocity 0 ends a note, also under running status",
         OneTrack({{0x90, 60, 100}, {60, 0}, {0x90, 61, 0}}),
         std::vector<PlayedNote>{{0, 0, 60, 100, 0}}},
        {"a channel chosen in one track and played in another plays with every preset",
         TwoTracksForOneChannel(),
         std::vector<PlayedNote>{
             {0, 0, 60, 100, 0}, {0, 7, 60, 100, 0}, {2, 0, 60, 100, 0}, {2, 7, 60, 100, 0}}},
        {"resets, master volume and GS parameters leave the presets alone",
         OneTrack({Sysex({0x7E, 0x7F, 0x09, 0x01}),
                   GsParameter(0x40, 0x00, 0x7F, 0x00),
                   Sysex({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00}),
                   Sysex({0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F}),
                   GsParameter(0x40, 0x01, 0x30, 0x04),
                   Sysex({0x7E, 0x7F, 0x09, 0x02}),
                   {0xC1, 5},
                   {0x91, 60, 100}}),
         std::vector<PlayedNote>{{0, 5, 60, 100, 1}}},
        {"after a GM reset a bank select may be ignored",
         OneTrack({Sysex({0x7E, 0x7F, 0x09, 0x01}), {0xB1, 0, 8}, {0xC1, 5}, {0x91, 60, 100}}),
         std::vector<PlayedNote>{{0, 5, 60, 100, 1}, {8, 5, 60, 100, 1}}},
        {"a GS part made a drum channel plays from the drum bank",
         OneTrack(
             {GsParameter(0x40, 0x12, 0x15, 0x01), {0x91, 40, 100}, {0xC1, 25}, {0x91, 41, 90}}),
         std::vector<PlayedNote>{{0, 0, 40, 100, 1},
                                 {0, 25, 40, 100, 1},
                                 {0, 25, 41, 90, 1},
                                 {128, 0, 40, 100, 1},
                                 {128, 25, 40, 100, 1},
                                 {128, 25, 41, 90, 1}}},
        {"a reset from an earlier track at the same tick comes before the program change",
         ResetFromAnotherTrack(true), std::vector<PlayedNote>{{0, 5, 60, 100, 0}}},
        {"a reset from a later track at the same tick comes after the program change",
         ResetFromAnotherTrack(false),
         std::vector<PlayedNote>{{0, 0, 60, 100, 0}, {0, 5, 60, 100, 0}}},
        {"a tuning", OneTrack({Sysex({0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 62, 0x00, 0x00})}),
         std::nullopt},
        {"a tuning program select", OneTrack({{0xB0, 101, 0}, {0xB0, 100, 3}, {0xB0, 6, 1}}),
         std::nullopt},
        {"GM2 on", OneTrack({Sysex({0x7E, 0x7F, 0x09, 0x03}), {0x90, 60, 100}}), std::nullopt},
        {"another maker's message", OneTrack({Sysex({0x40, 0x00, 0x10, 0x00}), {0x90, 60, 100}}),
         std::nullopt},
        {"an escape event", OneTrack({{0xF7, 0x02, 0x7E, 0x7F}, {0x90, 60, 100}}), std::nullopt},
        {"a system exclusive byte with its top bit set",
         OneTrack({Sysex({0x7E, 0x7F, 0x09, 0x81}), {0x90, 60, 100}}), std::nullopt},
        {"a data byte with its top bit set", OneTrack({{0x90, 0x85, 100}}), std::nullopt},
        {"no MIDI file", {'M', 'T', 'h', 'd', 0, 0}, std::nullopt},
    };
}

class PieceScan : public ::testing::TestWithParam<ScanCase> {};

// Two optionals are equal when both are empty or both hold equal lists, so this one comparison
// covers the refused pieces as well as the scanned ones.
TEST_P(PieceScan, ListsEachNoteWithThePresetsItCanSoundWith) {
    EXPECT_EQ(ScanPlayedNotes(GetParam().midi), GetParam().notes);
}

// ValuesIn copies the rows, so the temporary vector need not outlive this statement. The names
// made from the rows must differ, as googletest does not accept duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(Pieces, PieceScan, ::testing::ValuesIn(ScanCases()),
                         test::RowNameFromWhat());

} // namespace
} // namespace fifteen
