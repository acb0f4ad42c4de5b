#!/usr/bin/python3
"""What a screen reader finds of the running game on the accessibility bus.

usage: screen_reader.py start    the title, then a tile slid by its press
       screen_reader.py win      on a solved board: tile 15 out and back, a win

"start" prints, for the caller's screenshot, the tile it slid and its place
in the window: "K LEFT TOP". Exits 1 with FAIL: on the first thing that is wrong.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "Fifteen: the sliding puzzle"
WIN = "Congratulations! You solved it!"
GRID_LEFT, GRID_TOP, GRID_STEP = 21, 19, 107


def fail(what):
    print(f"FAIL: {what}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=5):
    for _ in range(int(seconds * 10)):
        value = check()
        if value:
            return value
        time.sleep(0.1)
    fail(what)


def game_frame():
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "fifteen" and app.childCount:
                return app[0]
        return None
    frame = wait_for("no application 'fifteen' on the accessibility bus", find, 10)
    if frame.getRole() != pyatspi.ROLE_FRAME or frame.name != "fifteen":
        fail(f"the window is a {frame.getRoleName()} named {frame.name!r}")
    return frame


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def actions(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    if actions(node) != ["Press"]:
        fail(f"{node.name!r} has actions {actions(node)}, not Press")
    node.queryAction().doAction(0)


def child(frame, name):
    for node in frame:
        if node.name == name:
            return node
    fail(f"no child named {name!r}")


def tiles(frame):
    return {int(node.name): node for node in frame if node.getRole() == pyatspi.ROLE_PUSH_BUTTON
            and node.name.isdigit()}


def slot_of(tile):
    """The slot (1 to 16) the tile's description names."""
    words = tile.description.replace(",", "").split()
    if len(words) != 4 or words[0] != "row" or words[2] != "column":
        fail(f"tile {tile.name} is described as {tile.description!r}")
    return (int(words[1]) - 1) * 4 + int(words[3])


def check_place(frame, tile):
    """The tile stands where its description says, as the bus reports it."""
    slot = slot_of(tile)
    fx, fy, _, _ = extents(frame)
    want = (fx + GRID_LEFT + (slot - 1) % 4 * GRID_STEP, fy + GRID_TOP + (slot - 1) // 4 * GRID_STEP,
            95, 95)
    if extents(tile) != want:
        fail(f"tile {tile.name} ({tile.description}) at {extents(tile)}, not at {want}")
    return slot


def neighbours(slot):
    row, column = divmod(slot - 1, 4)
    return {s + 1 for s, ok in ((slot - 5, row > 0), (slot + 3, row < 3), (slot - 2, column > 0),
                                (slot, column < 3)) if ok}


def press_and_hear(node, event_type):
    """Presses the node and listens, as a screen reader does, until the bus
    tells of `event_type` on it; True when it did within 5 seconds."""
    heard = []

    def listen(event):
        if event.source is not None and event.source.name == node.name:
            heard.append(event)
            pyatspi.Registry.stop()

    def act():
        press(node)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(listen, event_type)
    GLib.idle_add(act)
    timeout = GLib.timeout_add(5000, give_up)
    pyatspi.Registry.start()
    if heard:
        GLib.source_remove(timeout)
    pyatspi.Registry.deregisterEventListener(listen, event_type)
    return bool(heard)


def slide(frame, tile):
    """Presses the tile; the reader hears of its new place, and the tile
    stands in a new place where its description says."""
    before = tile.description
    if not press_and_hear(tile, "object:property-change:accessible-description"):
        fail(f"the bus told nothing of tile {tile.name}'s new place")
    wait_for(f"tile {tile.name} did not move from {before}", lambda: tile.description != before)
    check_place(frame, tile)


def start():
    frame = game_frame()
    # Before Qt 6.8 the announcements are one more child, a notification.
    pictures = [node for node in frame if node.getRole() != pyatspi.ROLE_NOTIFICATION]
    if len(pictures) != 19:
        fail(f"the window has {len(pictures)} pictures, not 19")
    title = child(frame, TITLE)
    # By role, not by its name: newer at-spi calls a push button "button".
    if title.getRole() != pyatspi.ROLE_PUSH_BUTTON or not showing(title):
        fail(f"the title picture: {title.getRoleName()}, showing {showing(title)}")
    board = tiles(frame)
    if sorted(board) != list(range(1, 16)):
        fail(f"tiles named {sorted(board)}")
    covered = [k for k, t in board.items() if showing(t) or actions(t)]
    if covered:
        fail(f"tiles {covered} show or take a press under the title")
    press(title)
    wait_for("the title picture stayed", lambda: not title.getState().contains(
        pyatspi.STATE_VISIBLE))

    places = {check_place(frame, t): k for k, t in board.items()}
    if not all(showing(t) for t in board.values()):
        fail("a tile does not show once the title has gone")
    gap = (set(range(1, 17)) - set(places)).pop()
    row, column = divmod(gap - 1, 4)
    gap_node = child(frame, f"gap, row {row + 1}, column {column + 1}")
    if not showing(gap_node):
        fail("the gap does not show once the title has gone")
    stuck = next(k for s, k in places.items() if s not in neighbours(gap))
    press(board[stuck])
    time.sleep(0.5)
    if slot_of(board[stuck]) not in places or places[slot_of(board[stuck])] != stuck:
        fail(f"tile {stuck}, not next to the gap, moved")
    movable = places[min(neighbours(gap))]
    slide(frame, board[movable])
    if slot_of(board[movable]) != gap:
        fail(f"tile {movable} went to {board[movable].description}, not into the gap")
    fx, fy, _, _ = extents(frame)
    x, y, _, _ = extents(board[movable])
    print(movable, x - fx, y - fy)


def win():
    frame = game_frame()
    board = tiles(frame)
    winner = child(frame, WIN)
    if showing(winner):
        fail("the win picture shows before the win")
    slide(frame, board[15])
    slide(frame, board[15])
    wait_for("no win picture after tile 15 came home", lambda: showing(winner))


if __name__ == "__main__":
    {"start": start, "win": win}[sys.argv[1]]()
