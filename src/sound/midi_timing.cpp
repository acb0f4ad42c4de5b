/*
 * Turns the bytes of a MIDI file into a table of segments, each with a start tick, a start time
 * and a constant length per tick, and converts between ticks and milliseconds with it. Parse walks
 * the chunks, and ReadTrack gathers the tempo changes of every track it reads into one shared
 * list, which is then sorted and summed into segments. Reads are not checked one by one: a failed
 * read gives zero and leaves a flag, which must be tested before the values are relied on. TickAt
 * and MillisecondsAt search the finished table and change nothing.
 */
#include "midi_timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fifteen {

namespace {

// A quarter note lasts 500000 microseconds until the first set-tempo event.
constexpr std::uint32_t DefaultMicrosecondsPerQuarter = 500000;

struct TempoChange {
    // Absolute, counted from the start of the track, not the delta stored in the file.
    std::int64_t tick;
    std::uint32_t microsecondsPerQuarter;
};

// A bounds-checked cursor over the file; any read past the end sets `failed`.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    bool Failed() const { return failed_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }

    std::uint8_t Byte() {
        if (AtEnd()) {
            failed_ = true;
            return 0;
        }
        return bytes_[pos_++];
    }

    std::uint32_t BigEndian(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | Byte();
        return value;
    }

    // A variable-length quantity: at most four bytes of seven bits each.
    std::uint32_t VarLength() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = Byte();
            // The bytes 0x81 0x48 give 1, then 1 * 128 + 72 = 200.
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return value;
        }
        failed_ = true;
        return 0;
    }

    bool Tag(const char* tag) {
        // Moves only on a match, so after false the caller still stands before the four bytes.
        if (Remaining() < 4 || std::memcmp(bytes_.data() + pos_, tag, 4) != 0) return false;
        pos_ += 4;
        return true;
    }

    void Skip(std::size_t count) {
        if (count > Remaining()) {
            failed_ = true;
            pos_ = bytes_.size();
            return;
        }
        pos_ += count;
    }

    // The part has its own position and flag: a later failure inside it does not show in this
    // reader. This one moves past the whole part at once, however much of it is read.
    Reader Sub(std::size_t count) {
        const std::size_t n = std::min(count, Remaining());
        if (n < count) failed_ = true;
        Reader sub(bytes_.subspan(pos_, n));
        pos_ += n;
        return sub;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Data bytes after a channel status byte.
int ChannelDataLength(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0u;
    return kind == 0xC0u || kind == 0xD0u ? 1 : 2;
}

// Walks one track's events, collecting its tempo changes; returns the tick
// of its last event, or nullopt when the track is malformed.
std::optional<std::int64_t> ReadTrack(Reader track, std::vector<TempoChange>& tempos) {
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.AtEnd()) {
        tick += track.VarLength();
        std::uint8_t status = track.Byte();
        // Running status: the byte just read is already the first data byte, so one fewer is
        // skipped. After 0x90 that leaves one byte, after 0xC0 none.
        if ((status & 0x80u) == 0) {
            if (running == 0) return std::nullopt;
            status = running;
            track.Skip(ChannelDataLength(status) - 1);
        } else if (status < 0xF0u) {
            running = status;
            track.Skip(static_cast<std::size_t>(ChannelDataLength(status)));
        } else if (status == 0xFFu) {
            // Meta and system exclusive events end running status, so a data byte straight after
            // one makes the track malformed.
            running = 0;
            const std::uint8_t type = track.Byte();
            const std::uint32_t length = track.VarLength();
            // The delta before the end marker is already in `tick`, so a silent tail counts
            // towards the length.
            if (type == 0x2Fu) break;
            Reader data = track.Sub(length);
            if (type == 0x51u && length == 3) tempos.push_back({tick, data.BigEndian(3)});
        } else if (status == 0xF0u || status == 0xF7u) {
            running = 0;
            track.Skip(track.VarLength());
        } else {
            return std::nullopt;
        }
        if (track.Failed()) return std::nullopt;
    }
    return tick;
}

} // namespace

std::optional<MidiTiming> MidiTiming::Parse(std::span<const std::uint8_t> bytes) {
    Reader file(bytes);
    if (!file.Tag("MThd")) return std::nullopt;
    const std::uint32_t headerLength = file.BigEndian(4);
    if (headerLength < 6) return std::nullopt;
    // A header longer than six bytes is accepted, and its extra bytes are passed over with it.
    Reader header = file.Sub(headerLength);
    header.BigEndian(2);
    const std::uint32_t trackCount = header.BigEndian(2);
    const std::uint32_t division = header.BigEndian(2);
    if (file.Failed() || division == 0) return std::nullopt;

    std::vector<TempoChange> tempos;
    std::int64_t length = 0;
    std::uint32_t tracksRead = 0;
    // Chunks of other types are skipped without being counted, and a file with fewer tracks than
    // declared is accepted if it has at least one.
    while (tracksRead < trackCount && !file.AtEnd()) {
        const bool isTrack = file.Tag("MTrk");
        if (!isTrack) file.Skip(4);
        Reader chunk = file.Sub(file.BigEndian(4));
        if (file.Failed()) return std::nullopt;
        if (!isTrack) continue;
        const auto end = ReadTrack(chunk, tempos);
        if (!end) return std::nullopt;
        length = std::max(length, *end);
        ++tracksRead;
    }
    if (tracksRead == 0) return std::nullopt;

    MidiTiming timing;
    timing.lengthTicks_ = length;
    if ((division & 0x8000u) != 0) {
        // Time code division: frames per second (29 stands for 29.97) times
        // ticks per frame; set-tempo events do not apply.
        const int frames = -static_cast<std::int8_t>(division >> 8);
        const double fps = frames == 29 ? 29.97 : frames;
        const double ticksPerSecond = fps * static_cast<double>(division & 0xFFu);
        if (ticksPerSecond <= 0) return std::nullopt;
        timing.segments_.push_back({0, 0.0, 1000.0 / ticksPerSecond});
        return timing;
    }

    // Stable, so that of several changes on one tick the last one read wins below.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    const auto msPerTick = [division](std::uint32_t usPerQuarter) {
        return usPerQuarter / 1000.0 / division;
    };
    // Starts at tick 0, so the table is never empty and each change has a segment before it.
    timing.segments_.push_back({0, 0.0, msPerTick(DefaultMicrosecondsPerQuarter)});
    for (const TempoChange& change : tempos) {
        Segment& last = timing.segments_.back();
        if (change.tick == last.tick) {
            last.msPerTick = msPerTick(change.microsecondsPerQuarter);
            continue;
        }
        // With 480 ticks per quarter at the default tempo, a change at tick 960 starts at 960 *
        // 500 / 480 = 1000 ms.
        const double ms = last.ms + static_cast<double>(change.tick - last.tick) * last.msPerTick;
        timing.segments_.push_back({change.tick, ms, msPerTick(change.microsecondsPerQuarter)});
    }
    return timing;
}

// Picks the last segment starting at or before the time, and rounds to the nearest tick. Times
// before the first segment or beyond the last are extrapolated, not clamped to the length.
std::int64_t MidiTiming::TickAt(double milliseconds) const {
    const auto after =
        std::upper_bound(segments_.begin(), segments_.end(), milliseconds,
                         [](double ms, const Segment& segment) { return ms < segment.ms; });
    const Segment& segment = after == segments_.begin() ? segments_.front() : *(after - 1);
    return segment.tick + std::llround((milliseconds - segment.ms) / segment.msPerTick);
}

double MidiTiming::MillisecondsAt(std::int64_t tick) const {
    const auto after =
        std::upper_bound(segments_.begin(), segments_.end(), tick,
                         [](std::int64_t t, const Segment& segment) { return t < segment.tick; });
    const Segment& segment = after == segments_.begin() ? segments_.front() : *(after - 1);
    return segment.ms + static_cast<double>(tick - segment.tick) * segment.msPerTick;
}

} // namespace fifteen
