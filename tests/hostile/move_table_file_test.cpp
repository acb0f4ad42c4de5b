// A hostile "Napr.ini": what the game shows for a move table that is
// missing, unreadable, garbage, huge, or taken away while the game runs.
#include "engine/move_table.h"
#include "hostile_file.h"
#include "row_name.h"
#include "runtime/io_error.h"
#include "scratch_dir.h"
#include "unprivileged.h"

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

    ScratchWorkingDir dir;
    GameState game;
};

struct UnopenableCase {
    const char* what;
    Spoil spoil;
    const char* shown;
};

void PrintTo(const UnopenableCase& c, std::ostream* out) {
    *out << c.what;
}

class UnopenableMoveTable : public HostileMoveTable,
                            public testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableMoveTable, StopsEveryClickWith104) {
    GetParam().spoil(dir, MoveTableName);
    EXPECT_EQ(Open(), GetParam().shown);
    EXPECT_FALSE(game.MoveTableFile.IsOpen());
    EXPECT_EQ(ClickTile(game), NotOpen);
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableMoveTable,
                         testing::Values(UnopenableCase{"missing", LeaveMissing, "File not found"},
                                         UnopenableCase{"a directory of that name", MakeDirectory,
                                                        "I/O error 21"}),
                         RowNameFromWhat());

TEST_F(HostileMoveTable, AnUnreadableTableIsAccessDeniedForAPlayerWithoutRoot) {
    dir.Write(MoveTableName, "16 12 3\n");
    chmod(MoveTableName, 0);
    // The child reports 1 for the denied open with its message, and no
    // table left open; 2 for anything else.
    const int result = RunUnprivileged(
        [this] { return Open() == "File access denied" && !game.MoveTableFile.IsOpen() ? 1 : 2; });
    EXPECT_EQ(result, 1);
}

struct ContentCase {
    const char* what;
    std::string content;
    Click shown;
};

void PrintTo(const ContentCase& c, std::ostream* out) {
    *out << c.what;
}

class MoveTableContent : public HostileMoveTable,
                         public testing::WithParamInterface<ContentCase> {};

TEST_P(MoveTableContent, IsReadByTheRulesWithoutACrash) {
    dir.Write(MoveTableName, GetParam().content);
    ASSERT_EQ(Open(), "");
    // The second click reads the table from its first byte again.
    EXPECT_EQ(ClickTile(game), GetParam().shown);
    EXPECT_EQ(ClickTile(game), GetParam().shown);
}

const std::string Megabytes(4 << 20, 'x');

INSTANTIATE_TEST_SUITE_P(
    GarbageAndHuge, MoveTableContent,
    testing::Values(ContentCase{"empty", "", NoMove},
                    ContentCase{"only blanks", " \t\r\n \n\n", NoMove},
                    ContentCase{"NUL bytes around the record",
                                std::string("\0\0 16\0 12\0 3\0", 13), Moved},
                    ContentCase{"binary garbage", "\x7f\x80\xfe\xff\x01\x02garbage\x9b\n16 12 3\n",
                                InvalidNumber},
                    ContentCase{"a record behind a comment of 4 MB",
                                "1 2 4 " + Megabytes + "\n16 12 3\n", Moved},
                    ContentCase{"a number of 4 MB", Megabytes + "\n16 12 3\n", InvalidNumber},
                    ContentCase{"4 MB of blanks before the record",
                                std::string(4 << 20, ' ') + "16 12 3", Moved},
                    ContentCase{"a number of 1,000 digits",
                                std::string(1000, '7') + " 12 3\n16 12 3\n", InvalidNumber},
                    // Cut into 32-byte pieces: a record of three zeros whose line is skipped.
                    ContentCase{"1,000 zeros", std::string(1000, '0') + "\n16 12 3\n", Moved},
                    ContentCase{"a lone Ctrl-Z", "\x1a", NoMove}),
    RowNameFromWhat());

TEST_F(HostileMoveTable, A200MegabyteTableIsStreamedInBoundedMemory) {
    constexpr std::uint64_t Size = 200ULL << 20;
    WriteSparse(MoveTableName, Size, "16 12 3\n");
    ASSERT_EQ(Open(), "");
    Click shown;
    const std::int64_t rise = PeakRiseKiB([&] { shown = ClickTile(game); });
    EXPECT_EQ(shown, Moved);
    EXPECT_LT(rise, 4 * 1024) << "KiB above the resident memory before the click";
    EXPECT_EQ(game.MoveTableFile.Position(), 0U) << "the table is rewound";
}

struct TakeAwayCase {
    const char* what;
    void (*takeAway)(const ScratchDir& dir);
    Click next; // the click that follows
};

void PrintTo(const TakeAwayCase& c, std::ostream* out) {
    *out << c.what;
}

class TakenAwayMoveTable : public HostileMoveTable,
                           public testing::WithParamInterface<TakeAwayCase> {};

// The next click opens the table by its name: it reads what is there now,
// or fails as a table that could not be opened at the start, and the table
// is then not open.
TEST_P(TakenAwayMoveTable, TheNextClickOpensWhatHasTheNameNow) {
    dir.Write(MoveTableName, "1 2 4\n16 12 3\n");
    ASSERT_EQ(Open(), "");
    EXPECT_EQ(ClickTile(game), Moved);
    GetParam().takeAway(dir);
    const Click next = GetParam().next;
    EXPECT_EQ(ClickTile(game), next);
    EXPECT_EQ(ClickTile(game), next.error.empty() ? next : NotOpen);
    EXPECT_EQ(game.MoveTableFile.IsOpen(), next.error.empty());
    CloseMoveTable(game);
    EXPECT_FALSE(game.MoveTableFile.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    OpenTable, TakenAwayMoveTable,
    testing::Values(TakeAwayCase{"deleted",
                                 [](const ScratchDir& dir) {
                                     std::filesystem::remove(dir.Path() / MoveTableName);
                                 },
                                 Click{"File not found", Gap, Tile, Untouched}},
                    TakeAwayCase{"replaced by a rename over it",
                                 [](const ScratchDir& dir) {
                                     std::filesystem::rename(dir.Write("Napr.new", "16 12 1\n"),
                                                             dir.Path() / MoveTableName);
                                 },
                                 Click{"", Tile, Gap, 1}},
                    TakeAwayCase{"its directory entry made a directory",
                                 [](const ScratchDir& dir) {
                                     std::filesystem::remove(dir.Path() / MoveTableName);
                                     MakeDirectory(dir, MoveTableName);
                                 },
                                 Click{"I/O error 21", Gap, Tile, Untouched}},
                    TakeAwayCase{"its directory entry made a named pipe",
                                 [](const ScratchDir& dir) {
                                     std::filesystem::remove(dir.Path() / MoveTableName);
                                     ASSERT_EQ(mkfifo((dir.Path() / MoveTableName).c_str(), 0600),
                                               0);
                                 },
                                 Click{"File access denied", Gap, Tile, Untouched}}),
    RowNameFromWhat());

} // namespace
} // namespace fifteen::test
