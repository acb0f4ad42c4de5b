#include "engine/move_table.h"

#include "runtime/io_error.h"

#include <optional>

namespace fifteen {

namespace {

// Reads the third number of a record into `direction` and skips the rest
// of its line. An invalid third number is raised only after that skip and
// leaves `direction` as it was.
void ReadDirection(TextFile& table, std::int32_t& direction) {
    std::optional<EInOutError> invalid;
    try {
        direction = table.ReadNumber();
    } catch (const EInOutError& error) {
        if (error.Code() != io_code::InvalidNumericInput) throw;
        invalid = error;
    }
    table.SkipLine();
    if (invalid) throw *invalid;
}

void ScanTable(GameState& game, std::int32_t& GapSlot, std::int32_t& TileSlot) {
    TextFile& table = game.MoveTableFile;
    while (!table.AtTableEnd()) {
        const std::int32_t gap = table.ReadNumber();
        const std::int32_t tile = table.ReadNumber();
        ReadDirection(table, game.MoveDirection);
        if (gap == GapSlot && tile == TileSlot) {
            TileSlot = gap;
            GapSlot = tile;
            return;
        }
        game.MoveDirection = 0;
    }
    // Also when not a single record was read (an empty table, or one that
    // starts with Ctrl-Z): the direction of the last move must not be
    // replayed on a tile that no record lets move.
    game.MoveDirection = 0;
}

} // namespace

void OpenMoveTable(GameState& game) {
    game.MoveTableFile.Open(MoveTableName);
    // Rewound at once, so that the first lookup, like every other, opens the
    // table that has the name at its click.
    game.MoveTableFile.Rewind();
}

void LookUpMove(GameState& game, std::int32_t& GapSlot, std::int32_t& TileSlot) {
    TextFile& table = game.MoveTableFile;
    if (!table.IsOpen()) throw EInOutError(io_code::FileNotOpenForInput);
    // Every lookup starts at the first byte, so the table is rewound even
    // when a malformed record ends the scan. A table that could not be
    // opened again is no longer open, and stays so.
    try {
        ScanTable(game, GapSlot, TileSlot);
    } catch (const EInOutError&) {
        if (table.IsOpen()) table.Rewind();
        throw;
    }
    table.Rewind();
}

void CloseMoveTable(GameState& game) {
    if (game.MoveTableFile.IsOpen()) game.MoveTableFile.Close();
}

} // namespace fifteen
