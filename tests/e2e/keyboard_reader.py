#!/usr/bin/python3
"""The running game played with the keyboard alone, once the desktop's
accessibility status says that a screen reader runs.

usage: keyboard_reader.py

Types with xdotool into the window that has the input focus. Exits 1 with
FAIL: on the first thing that is wrong.
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

from screen_reader import TITLE, WIN, child, fail, game_frame, showing, slot_of, tiles, wait_for


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def switch_screen_reader_on():
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                    "string:IsEnabled", "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL)


def focused_tile(board):
    return next((tile for tile in board.values() if focused(tile)), None)


def hear(action, want, seconds=5):
    """Runs `action` and listens until the game announces `want`: Qt 6.8's
    announcement event, or before it a notification that shows."""
    heard = []

    def listen(event):
        if event.type.startswith("object:announcement"):
            words = str(event.any_data)
        elif event.detail1 and event.source is not None \
                and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            words = event.source.name
        else:
            return
        heard.append(words)
        if words == want:
            pyatspi.Registry.stop()

    def act():
        action()
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    kinds = ["object:state-changed:showing", "object:announcement"]
    for kind in kinds:
        pyatspi.Registry.registerEventListener(listen, kind)
    GLib.idle_add(act)
    timeout = GLib.timeout_add(seconds * 1000, give_up)
    pyatspi.Registry.start()
    if want in heard:
        GLib.source_remove(timeout)
    for kind in kinds:
        pyatspi.Registry.deregisterEventListener(listen, kind)
    if want not in heard:
        fail(f"the game announced {heard}, not {want!r}")


def main():
    # On the bus from the start, though no screen reader runs yet.
    frame = game_frame()
    title = child(frame, TITLE)
    if title.getState().contains(pyatspi.STATE_FOCUSABLE):
        fail("the title takes the focus before a screen reader runs")
    switch_screen_reader_on()
    wait_for("the focus did not come to the title once a screen reader ran",
             lambda: focused(title))

    board = tiles(frame)
    key("space")
    wait_for("Space left the title up", lambda: not showing(title))
    first = wait_for("no tile has the focus once the title has gone", lambda: focused_tile(board))
    if slot_of(first) != 1:
        fail(f"the focus went to tile {first.name} ({first.description}), not to the first slot")
    key(*["Tab"] * 14)
    last = wait_for("no tile has the focus after Tab", lambda: focused_tile(board))
    wait_for(f"14 Tabs took the focus to {last.description}, not to slot 15",
             lambda: slot_of(focused_tile(board) or last) == 15)
    moved = focused_tile(board)
    # A fresh deal leaves the gap in slot 16, next to slot 15.
    hear(lambda: key("space"), f"{moved.name}, row 4, column 4")
    if slot_of(moved) != 16:
        fail(f"tile {moved.name} is at {moved.description} after Space, not in the gap")

    winner = child(frame, WIN)
    key("g", "a", "m", "e", "s", "t", "e", "r")
    wait_for("the give-up code's win did not take the focus", lambda: focused(winner))
    key("Return")
    wait_for(f"Enter did not give the focus back to tile {moved.name}", lambda: focused(moved))


if __name__ == "__main__":
    main()
    sys.exit(0)
