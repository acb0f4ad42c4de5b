/*
 * Walks the bytes of a MIDI file in one pass, hands its events to the caller's `visit` and returns
 * the division and the length in ticks. The file is cut into nested readers, one for the header
 * and one for each chunk, so a damaged track cannot run into the next. Tracks are visited one
 * after another, not merged by time, and each starts again at tick 0. A malformed file gives
 * nullopt, but events before the damage may already have been visited.
 */
#include "midi_reader.h"

#include <algorithm>
#include <cstring>

namespace fifteen {

namespace {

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

    // A read past the end supplies zeros and marks the failure, so callers check once after
    // several reads. The bytes 0x01 0xE0 give 1 * 256 + 224 = 480.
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
            // The bytes 0x81 0x48 give 1 * 128 + 72 = 200; the clear top bit of the second ends
            // the quantity.
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return value;
        }
        failed_ = true;
        return 0;
    }

    bool Tag(const char* tag) {
        // A mismatch neither moves the cursor nor counts as a failure, so the caller can still
        // step over the four bytes itself.
        if (Remaining() < 4 || std::memcmp(bytes_.data() + pos_, tag, 4) != 0) return false;
        pos_ += 4;
        return true;
    }

    void Skip(std::size_t count) { Take(count); }
    // Steps back over the byte just read.
    void Unread() { --pos_; }

    // The next `count` bytes, as many as there are.
    std::span<const std::uint8_t> Take(std::size_t count) {
        const std::size_t n = std::min(count, Remaining());
        if (n < count) failed_ = true;
        const auto taken = bytes_.subspan(pos_, n);
        pos_ += n;
        return taken;
    }

    // The new reader starts with its own clear failure flag: a count cut short shows only on this
    // one, which the caller must check.
    Reader Sub(std::size_t count) { return Reader(Take(count)); }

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

// Walks one track's events; returns the tick of its last event, or nullopt
// when the track is malformed.
std::optional<std::int64_t> ReadTrack(Reader track, int index,
                                      const std::function<void(const MidiEvent&)>& visit) {
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.AtEnd()) {
        tick += track.VarLength();
        MidiEvent event;
        event.track = index;
        event.tick = tick;
        event.status = track.Byte();
        // Must come before the status is judged: a failed read returns 0, which would pass for a
        // data byte under running status.
        if (track.Failed()) return std::nullopt;
        if ((event.status & 0x80u) == 0) {
            // No channel status has come yet, or a meta or system exclusive event has cancelled
            // it.
            if (running == 0) return std::nullopt;
            // Running status: the byte read was the event's first data byte.
            track.Unread();
            event.status = running;
            event.data = track.Take(static_cast<std::size_t>(ChannelDataLength(running)));
        } else if (event.status < 0xF0u) {
            running = event.status;
            event.data = track.Take(static_cast<std::size_t>(ChannelDataLength(event.status)));
        } else if (event.status == 0xFFu) {
            running = 0;
            event.metaType = track.Byte();
            const std::uint32_t length = track.VarLength();
            // The end of track is not visited, but its delta time is already in `tick` and so
            // counts towards the length.
            if (event.metaType == 0x2Fu) break;
            event.data = track.Take(length);
        } else if (event.status == 0xF0u || event.status == 0xF7u) {
            running = 0;
            event.data = track.Take(track.VarLength());
        } else {
            return std::nullopt;
        }
        if (track.Failed()) return std::nullopt;
        visit(event);
    }
    return tick;
}

} // namespace

std::optional<MidiFileShape> ReadMidiFile(std::span<const std::uint8_t> bytes,
                                          const std::function<void(const MidiEvent&)>& visit) {
    Reader file(bytes);
    if (!file.Tag("MThd")) return std::nullopt;
    const std::uint32_t headerLength = file.BigEndian(4);
    if (headerLength < 6) return std::nullopt;
    // Taking the whole stated length steps over any header bytes beyond the six read here.
    Reader header = file.Sub(headerLength);
    header.BigEndian(2);
    const std::uint32_t trackCount = header.BigEndian(2);
    MidiFileShape shape;
    shape.division = header.BigEndian(2);
    if (file.Failed() || shape.division == 0) return std::nullopt;

    int tracksRead = 0;
    while (static_cast<std::uint32_t>(tracksRead) < trackCount && !file.AtEnd()) {
        const bool isTrack = file.Tag("MTrk");
        // A chunk of another kind is passed over by its length and does not count towards
        // `trackCount`.
        if (!isTrack) file.Skip(4);
        Reader chunk = file.Sub(file.BigEndian(4));
        if (file.Failed()) return std::nullopt;
        if (!isTrack) continue;
        const auto end = ReadTrack(chunk, tracksRead, visit);
        if (!end) return std::nullopt;
        // The tracks run side by side, so the longest sets the length: ends at 960 and 1920 give
        // 1920.
        shape.lengthTicks = std::max(shape.lengthTicks, *end);
        ++tracksRead;
    }
    if (tracksRead == 0) return std::nullopt;
    return shape;
}

} // namespace fifteen
