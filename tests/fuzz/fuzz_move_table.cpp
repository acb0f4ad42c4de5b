// Feeds arbitrary bytes to the move table as "Napr.ini" and checks every
// lookup against a reader of the table's rules written here on its own.
//
// Input: the first two bytes are the gap and tile slots (as signed bytes, so
// that the slots 1 to 16, zero and negative slots are all near), the rest is
// the file. Each input is looked up twice, which also checks the rewind.
#include "engine/move_table.h"
#include "game_file.h"
#include "runtime/io_error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace fifteen::fuzz {
namespace {

struct Outcome {
    bool invalid = false; // raised "Invalid numeric input"
    std::int32_t gap = 0;
    std::int32_t tile = 0;
    std::int32_t direction = 0;
    bool checkDirection = true; // left open after an invalid third number

    bool operator==(const Outcome&) const = default;
};

// The move table read by its rules, straight from the bytes.
class ReferenceTable {
  public:
    // Nothing after the first Ctrl-Z is ever read.
    explicit ReferenceTable(std::string_view bytes) : text_(bytes.substr(0, bytes.find('\x1a'))) {}

    Outcome LookUp(std::int32_t gap, std::int32_t tile, std::int32_t direction) {
        at_ = 0;
        Outcome out{false, gap, tile, direction, true};
        while (at_ < text_.size()) {
            const auto a = Number();
            const auto b = a ? Number() : std::nullopt;
            if (!a || !b) return Invalid(out, true);
            const auto d = Number();
            SkipLine();
            if (!d) return Invalid(out, false);
            if (*a == gap && *b == tile) return {false, *b, *a, *d, true};
            out.direction = 0;
        }
        // A lookup without a hit leaves no direction, even when it read
        // no record at all.
        out.direction = 0;
        return out;
    }

  private:
    static Outcome Invalid(Outcome out, bool directionKept) {
        out.invalid = true;
        out.checkDirection = directionKept;
        return out;
    }

    static bool Separator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

    // A missing number (the table ended first) reads as 0.
    std::optional<std::int32_t> Number() {
        while (at_ < text_.size() && Separator(text_[at_]))
            ++at_;
        const std::size_t start = at_;
        while (at_ < text_.size() && at_ - start < 32 && !Separator(text_[at_]))
            ++at_;
        return Convert(text_.substr(start, at_ - start));
    }

    static std::optional<std::int32_t> Convert(std::string_view run) {
        if (run.empty()) return 0;
        for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
            if (run.starts_with(prefix)) return Hex(run.substr(prefix.size()));
        }
        return Decimal(run);
    }

    static std::optional<std::int32_t> Hex(std::string_view digits) {
        if (digits.empty()) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : digits) {
            const char lower = static_cast<char>(c | 0x20);
            std::uint64_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint64_t>(c - '0');
            } else if (lower >= 'a' && lower <= 'f') {
                digit = static_cast<std::uint64_t>(lower - 'a' + 10);
            } else {
                return std::nullopt;
            }
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFULL) return std::nullopt;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    static std::optional<std::int32_t> Decimal(std::string_view run) {
        const bool negative = run.front() == '-';
        if (run.front() == '-' || run.front() == '+') run.remove_prefix(1);
        if (run.empty()) return std::nullopt;
        std::int64_t value = 0;
        for (char c : run) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > 2147483648LL) return std::nullopt;
        }
        if (negative) value = -value;
        if (value > 2147483647LL) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }

    // Through the next LF, or to the table's end.
    void SkipLine() {
        const std::size_t lf = text_.find('\n', at_);
        at_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

[[noreturn]] void Fail(const char* what, const Outcome& want, const Outcome& got) {
    std::fprintf(stderr,
                 "move table %s: want invalid=%d gap=%d tile=%d direction=%d, "
                 "got invalid=%d gap=%d tile=%d direction=%d\n",
                 what, want.invalid, want.gap, want.tile, want.direction, got.invalid, got.gap,
                 got.tile, got.direction);
    std::abort();
}

Outcome GameLookUp(GameState& game, std::int32_t gap, std::int32_t tile) {
    Outcome got{false, gap, tile, 0, true};
    try {
        LookUpMove(game, got.gap, got.tile);
    } catch (const EInOutError& error) {
        if (error.Code() != io_code::InvalidNumericInput ||
            error.what() != InOutMessage(error.Code())) {
            std::fprintf(stderr, "unexpected input/output error %d: %s\n", error.Code(),
                         error.what());
            std::abort();
        }
        got.invalid = true;
    }
    got.direction = game.MoveDirection;
    return got;
}

void Check(GameState& game, ReferenceTable& reference, std::int32_t gap, std::int32_t tile) {
    const Outcome want = reference.LookUp(gap, tile, game.MoveDirection);
    Outcome got = GameLookUp(game, gap, tile);
    got.checkDirection = want.checkDirection;
    if (!want.checkDirection) got.direction = want.direction;
    if (got != want) Fail("lookup", want, got);
}

} // namespace
} // namespace fifteen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fifteen;
    static const fuzz::GameFile file(MoveTableName);
    if (size < 2) return 0;
    const auto gap = static_cast<std::int8_t>(data[0]);
    const auto tile = static_cast<std::int8_t>(data[1]);
    file.Hold(data + 2, size - 2);

    fuzz::ReferenceTable reference(
        std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    file.Visit([&] {
        GameState game;
        OpenMoveTable(game);
        // The same question twice: the second scan must start from the first byte again.
        fuzz::Check(game, reference, gap, tile);
        fuzz::Check(game, reference, gap, tile);
        CloseMoveTable(game);
    });
    return 0;
}
