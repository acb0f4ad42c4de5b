// Writes standard MIDI files of format 1: one tempo track and a track for
// each instrument.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fifteen::sounds {

class MidiTrack {
  public:
    void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    void TimeSignature(std::uint32_t tick, int numerator, int denominatorPower);
    void Name(std::uint32_t tick, const char* name);
    void Program(std::uint32_t tick, int channel, int program);
    void Controller(std::uint32_t tick, int channel, int controller, int value);
    void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
    // Sorts the events and ends the track at `tick`.
    std::vector<std::uint8_t> Bytes(std::uint32_t endTick) const;

  private:
    struct Event {
        std::uint32_t tick;
        int order; // note-offs before anything else at the same tick
        std::vector<std::uint8_t> bytes;
    };
    void Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);
    std::vector<Event> events_;
};

void WriteMidi(const std::filesystem::path& path, int division,
               const std::vector<MidiTrack>& tracks, std::uint32_t endTick);

} // namespace fifteen::sounds
