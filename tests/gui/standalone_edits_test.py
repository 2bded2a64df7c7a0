#!/usr/bin/env python3
"""Drives the built standalone application on a virtual display of its own
as a user keeping their edits: a click on the tube and its undo and redo, a
user preset saved through the preset box's menu and chosen again, the preset
still listed after a restart, and the A/B compare. The harmonic faders' thumbs
are read from screenshots. A private home and data folder keep the user's own
settings and presets apart.

Usage: standalone_edits_test.py <path to the standalone application>
"""

import glob
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standalone_gui_test import (FADER_X, TRAVEL_BOTTOM, TRAVEL_TOP, WAIT_CAP, Standalone,  # noqa: E402
                                 check, grip_row, run_sessions, wait_for)

TUBE_CENTRE = (109, 327)
PRESET_BOX = (479, 31)
COMPARE_BUTTON = (202, 21)
PRESET_NAME = "My Sound"
FACTORY_H5 = [0.0, 0.10, 0.20]  # the 5th harmonic of the first three factory presets


def h5_row(value):
    return TRAVEL_BOTTOM - value * (TRAVEL_BOTTOM - TRAVEL_TOP)


def near(row, value):
    return abs(row - h5_row(value)) <= 2.0


def h5_now(app):
    return grip_row(app, app.screen(), 5)


def set_h5(app, value):
    """Drags the 5th harmonic's thumb from where it is to a value."""
    start = h5_now(app)
    app.drag((FADER_X[5], start), [(FADER_X[5], h5_row(value) + (-12 if value >= 1 else 12 if value <= 0 else 0))])


def click(app, point):
    app.move(*point)
    time.sleep(0.1)
    app.xdotool("click", 1)
    time.sleep(0.3)


def choose_in_box(app, downs):
    """Opens the preset box and moves from the item shown by a number of
    Down keys, then takes that item with Return."""
    click(app, PRESET_BOX)
    time.sleep(0.4)
    app.key("Down", downs)
    app.key("Return")
    time.sleep(0.4)


def type_into_dialog(app, title, text):
    """Clicks into the name field of the dialog of that title (in its middle), types and confirms."""
    dialog = wait_for("the dialog " + title, lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"], env=app.env, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, text=True, timeout=WAIT_CAP).stdout.split())[0]
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", dialog], env=app.env, stdout=subprocess.PIPE,
                         text=True, check=True, timeout=WAIT_CAP).stdout
    g = dict(line.split("=") for line in out.split())
    app.xdotool("mousemove", int(g["X"]) + int(g["WIDTH"]) // 2, int(g["Y"]) + int(g["HEIGHT"]) // 2, "click", 1)
    time.sleep(0.2)
    app.xdotool("key", "ctrl+a")
    app.xdotool("type", "--delay", "30", text)
    app.key("Return")


def preset_files(data_home):
    return glob.glob(os.path.join(data_home, "*", "Orvalis", "Presets", "*.orvalispreset"))


def session_one(app_path, display, home, failures):
    app = Standalone(app_path, display, home)
    try:
        check(near(h5_now(app), FACTORY_H5[0]), "the first preset shows its 5th harmonic", failures)

        # An edit, then the tube clicked: the next preset replaces it; undo and redo.
        set_h5(app, 1.0)
        check(near(h5_now(app), 1.0), "the 5th harmonic dragged to full", failures)
        click(app, TUBE_CENTRE)
        check(near(h5_now(app), FACTORY_H5[1]), "a click on the tube loads the next preset", failures)
        app.key("ctrl+z")
        check(near(h5_now(app), 1.0), "Ctrl+Z brings the edited value back", failures)
        app.key("ctrl+shift+z")
        check(near(h5_now(app), FACTORY_H5[1]), "Ctrl+Shift+Z gives the preset again", failures)

        # A user preset saved through the menu: from the preset shown (the
        # 2nd), five more factory presets, then "Save preset…".
        set_h5(app, 1.0)
        choose_in_box(app, 6)
        type_into_dialog(app, "Save preset", PRESET_NAME)
        wait_for("the preset file", lambda: preset_files(os.environ["XDG_DATA_HOME"]), cap=10)
        check(any(os.path.basename(f) == PRESET_NAME + ".orvalispreset" for f in preset_files(os.environ["XDG_DATA_HOME"])),
              "the preset is saved as a file of its name", failures)

        # Changed, then chosen again (it is the item shown): its values are back.
        set_h5(app, 0.0)
        check(near(h5_now(app), 0.0), "the 5th harmonic dragged to zero", failures)
        choose_in_box(app, 0)
        check(near(h5_now(app), 1.0), "choosing the user preset again brings its values back", failures)

        # A/B: B starts as A; B changed; A shows A's values, B B's.
        click(app, COMPARE_BUTTON)
        check(near(h5_now(app), 1.0), "B starts from the settings of A", failures)
        set_h5(app, 0.0)
        click(app, COMPARE_BUTTON)
        check(near(h5_now(app), 1.0), "switched to A: A's values", failures)
        click(app, COMPARE_BUTTON)
        check(near(h5_now(app), 0.0), "switched back to B: B's values", failures)
        app.close()
    finally:
        app.kill()


def session_two(app_path, display, home, failures):
    app = Standalone(app_path, display, home)
    try:
        check(near(h5_now(app), 0.0), "the restart opens on the settings last shown", failures)
        # The program the preset was saved from (the 2nd) is shown; after the
        # other five factory presets comes the user preset.
        choose_in_box(app, 6)
        check(near(h5_now(app), 1.0), "after a restart the user preset is listed and loads", failures)
    finally:
        app.kill()


def main():
    home = tempfile.mkdtemp(prefix="orvalis-edits-")
    os.environ["XDG_DATA_HOME"] = os.path.join(home, "data")
    return run_sessions(sys.argv[1], home, (1920, 1080), [session_one, session_two])


if __name__ == "__main__":
    sys.exit(main())
