#!/usr/bin/env python3
"""Drives the built standalone application on a 1920 x 1080 virtual display of
its own, as a user would: a value typed into the output read-out and one
entered through a fader's menu, a right-click on a switch, the corner
dragged far towards the bottom right, and a remembered size too big for the
display. Parameter values are read back from the settings file the
application writes when it is closed.

Usage: standalone_entry_test.py <path to the standalone application>
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standalone_gui_test import (BORDER, FADER_X, LAYOUT_H, LAYOUT_W, Standalone, check,  # noqa: E402
                                 header_rule_found, remembered_width, run_sessions, saved_parameters,
                                 wait_for)

SCREEN_W, SCREEN_H = 1920, 1080
OUTPUT_READOUT = (647, 540)  # the output knob's value, in layout coordinates


def whole_window_on_screen(app):
    x, y, w, h = app.geometry()
    return x >= 0 and y >= 0 and x + w <= SCREEN_W and y + h <= SCREEN_H


def settle_scale(app):
    """Takes the editor's scale from the window's width."""
    _, _, w, _ = wait_for("the window to settle", app.geometry_settled)
    app.scale = (w - 2 * BORDER) / LAYOUT_W


def session_typing_and_corner(app_path, display, home, failures):
    app = Standalone(app_path, display, home)
    try:
        # A click on the read-out opens the field on the value it shows; what is typed replaces it.
        app.move(*OUTPUT_READOUT)
        app.xdotool("click", 1)
        time.sleep(0.3)
        app.xdotool("key", "ctrl+a")
        app.xdotool("type", "--delay", "40", "--", "-3.5 dB")
        app.key("Return")

        # "Enter value…" from the 3rd fader's menu (its second item, by the keys), then a value.
        app.move(FADER_X[3], 330)
        app.xdotool("click", 3)
        time.sleep(0.4)
        app.key("Down", 2)
        app.key("Return")
        time.sleep(0.3)
        app.xdotool("type", "--delay", "40", "20")
        app.key("Return")
        # A right-click on the power switch opens its menu and leaves it on.
        app.move(323, 31)
        app.xdotool("click", 3)
        time.sleep(0.4)
        app.key("Escape")

        # The corner dragged far beyond the screen's bottom-right.
        x, y, w, h = app.geometry()
        print("     before the drag: %dx%d at %d,%d" % (w, h, x, y))
        corner = (LAYOUT_W - 3, LAYOUT_H - 3)
        app.drag(corner, [(corner[0] + 1200, corner[1] + 900)])
        settle_scale(app)
        x, y, w, h = app.geometry()
        print("     after the drag: %dx%d at %d,%d" % (w, h, x, y))
        check(whole_window_on_screen(app), "a corner drag towards the bottom right keeps the whole window on the "
              "1920x1080 screen", failures)
        check(w > 860 + 2 * BORDER + 200, "the drag still grew the window as far as there was room", failures)
        check(header_rule_found(app, app.screen()), "the grown editor keeps the layout's aspect (its header rule is "
              "where the layout puts it, scaled)", failures)
    except Exception:
        app.kill()
        raise
    app.close()

    values = saved_parameters(home)
    print("     saved output trim:", values.get("outputGain"))
    check(abs(values["outputGain"] - (-3.5)) < 1e-4, "\"-3.5 dB\" typed into the output read-out sets the trim to "
          "-3.5 dB", failures)
    check(abs(values["h3"] - 0.20) < 1e-6, "\"20\" typed after \"Enter value\u2026\" in the 3rd fader's menu sets "
          "it to 20", failures)
    check(values["power"] == 1.0, "a right-click on the power switch leaves it on", failures)
    check(remembered_width(home) == w - 2 * BORDER, "the size reached by the drag is remembered", failures)


def session_remembered_too_big(app_path, display, home, failures):
    # The 200 % size, remembered from a larger display.
    path = os.path.join(home, ".config", "OrvalisWindow.settings")
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowWidth" val="1720"/>\n'
                '</PROPERTIES>\n')
    app = Standalone(app_path, display, home)
    try:
        x, y, w, h = app.geometry()
        print("     opened at %dx%d at %d,%d" % (w, h, x, y))
        check(w < 1720 + 2 * BORDER and whole_window_on_screen(app),
              "a remembered 200 % size opens reduced, the whole window on the display", failures)
    finally:
        app.kill()


def main():
    home = tempfile.mkdtemp(prefix="orvalis-gui-entry-")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    return run_sessions(sys.argv[1], home, (SCREEN_W, SCREEN_H), [session_typing_and_corner, session_remembered_too_big])


if __name__ == "__main__":
    sys.exit(main())
