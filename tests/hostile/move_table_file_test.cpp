// A hostile "Napr.ini": what the game shows for a move table that is
// missing, unreadable, garbage, huge, or taken away while the game holds it.
#include "engine/move_table.h"
#include "hostile_file.h"
#include "runtime/io_error.h"
#include "scratch_dir.h"
#include "unprivileged.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fifteen::test {
namespace {

// What the player sees of one click: the error box's message, or the slots
// and the direction the lookup left.
struct Click {
    std::string error;
    std::int32_t gap = 0;
    std::int32_t tile = 0;
    std::int32_t direction = 0;

    bool operator==(const Click&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Click& click) {
    if (!click.error.empty()) return out << "error \"" << click.error << '"';
    return out << "gap " << click.gap << " tile " << click.tile << " direction " << click.direction;
}

// The click on the tile in slot 12 with the gap in slot 16. The direction
// starts at 9, so that a lookup that leaves it alone is seen to.
constexpr std::int32_t Gap = 16;
constexpr std::int32_t Tile = 12;
constexpr std::int32_t Untouched = 9;

Click ClickTile(GameState& game) {
    Click click{"", Gap, Tile, 0};
    game.MoveDirection = Untouched;
    try {
        LookUpMove(game, click.gap, click.tile);
    } catch (const EInOutError& error) {
        click.error = error.what();
    }
    click.direction = game.MoveDirection;
    return click;
}

const Click Moved{"", Tile, Gap, 3};  // the tile above the gap slides down
const Click NoMove{"", Gap, Tile, 0}; // no record matched, or none was read
const Click NotOpen{"I/O error 104", Gap, Tile, Untouched};
const Click InvalidNumber{"Invalid numeric input", Gap, Tile, Untouched};

class HostileMoveTable : public testing::Test {
  protected:
    // Opens the table; the error box's message when that fails.
    std::string Open() {
        try {
            OpenMoveTable(game);
        } catch (const EInOutError& error) {
            return error.what();
        }
        return "";
    }

    ScratchDir dir;
    WorkingDirectory cwd{dir.Path()};
    GameState game;
};

TEST_F(HostileMoveTable, ATableThatCannotBeOpenedStopsEveryClickWith104) {
    const struct {
        const char* what;
        Spoil spoil;
        const char* shown;
    } cases[] = {
        {"missing", [](const std::string&) {}, "File not found"},
        {"a directory of that name", MakeDirectory, "I/O error 21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(MoveTableName);
        EXPECT_EQ(Open(), c.shown);
        EXPECT_FALSE(game.MoveTableFile.IsOpen());
        EXPECT_EQ(ClickTile(game), NotOpen);
        std::filesystem::remove(MoveTableName);
    }
}

TEST_F(HostileMoveTable, AnUnreadableTableIsAccessDeniedForAPlayerWithoutRoot) {
    Holding("16 12 3\n")(MoveTableName);
    chmod(MoveTableName, 0);
    // The child reports 1 for the denied open with its message, and no
    // table left open; 2 for anything else.
    const int result = RunUnprivileged(
        [this] { return Open() == "File access denied" && !game.MoveTableFile.IsOpen() ? 1 : 2; });
    EXPECT_EQ(result, 1);
}

TEST_F(HostileMoveTable, GarbageAndHugeContentIsReadByTheRulesWithoutACrash) {
    const std::string megabytes(4 << 20, 'x');
    const struct {
        const char* what;
        std::string content;
        Click shown;
    } cases[] = {
        {"empty", "", NoMove},
        {"only blanks", " \t\r\n \n\n", NoMove},
        {"NUL bytes around the record", std::string("\0\0 16\0 12\0 3\0", 13), Moved},
        {"binary garbage", "\x7f\x80\xfe\xff\x01\x02garbage\x9b\n16 12 3\n", InvalidNumber},
        {"a record behind a comment of 4 MB", "1 2 4 " + megabytes + "\n16 12 3\n", Moved},
        {"a number of 4 MB", megabytes + "\n16 12 3\n", InvalidNumber},
        {"4 MB of blanks before the record", std::string(4 << 20, ' ') + "16 12 3", Moved},
        {"a number of 1,000 digits", std::string(1000, '7') + " 12 3\n16 12 3\n", InvalidNumber},
        // Cut into 32-byte pieces: a record of three zeros whose line is skipped.
        {"1,000 zeros", std::string(1000, '0') + "\n16 12 3\n", Moved},
        {"a lone Ctrl-Z", "\x1a", NoMove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Holding(c.content)(MoveTableName);
        ASSERT_EQ(Open(), "");
        // The second click reads the table from its first byte again.
        EXPECT_EQ(ClickTile(game), c.shown);
        EXPECT_EQ(ClickTile(game), c.shown);
        CloseMoveTable(game);
    }
}

TEST_F(HostileMoveTable, A200MegabyteTableIsStreamedInBoundedMemory) {
    constexpr std::uint64_t Size = 200ULL << 20;
    WriteSparse(MoveTableName, Size, "16 12 3\n");
    ASSERT_EQ(Open(), "");
    std::remove(MoveTableName); // the open table keeps the file until it is closed
    Click shown;
    const std::int64_t rise = PeakRiseKiB([&] { shown = ClickTile(game); });
    EXPECT_EQ(shown, Moved);
    EXPECT_LT(rise, 4 * 1024) << "KiB above the resident memory before the click";
    EXPECT_EQ(game.MoveTableFile.Position(), 0U) << "the table is rewound";
}

TEST_F(HostileMoveTable, TheOpenTableAnswersFromItsFileAfterItIsDeletedOrReplaced) {
    const struct {
        const char* what;
        void (*takeAway)();
    } cases[] = {
        {"deleted", [] { std::filesystem::remove(MoveTableName); }},
        {"replaced by a rename over it",
         [] {
             Holding("16 12 1\n")("Napr.new");
             std::filesystem::rename("Napr.new", MoveTableName);
         }},
        {"its directory entry made a directory",
         [] {
             std::filesystem::remove(MoveTableName);
             MakeDirectory(MoveTableName);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(MoveTableName);
        Holding("1 2 4\n16 12 3\n")(MoveTableName);
        ASSERT_EQ(Open(), "");
        c.takeAway();
        EXPECT_EQ(ClickTile(game), Moved);
        EXPECT_EQ(ClickTile(game), Moved);
        CloseMoveTable(game);
        EXPECT_FALSE(game.MoveTableFile.IsOpen());
    }
}

} // namespace
} // namespace fifteen::test
