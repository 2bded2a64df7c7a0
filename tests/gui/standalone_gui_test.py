#!/usr/bin/env python3
"""Drives the built standalone application on a virtual display of its own,
as a user would: pointer drags and clicks with xdotool, keyboard focus with
Tab and the arrow keys, the corner resizer, and screenshots read pixel by
pixel. Parameter values are read back from the settings file the application
writes when it is closed (a private home folder keeps the user's own apart).

Usage: standalone_gui_test.py <path to the standalone application>
"""

import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

LAYOUT_W, LAYOUT_H = 860, 568
BORDER = 4  # the standalone window's frame around the editor
WAIT_CAP = 30.0  # seconds; every wait polls a condition up to this cap

# Layout coordinates of what the test touches.
FADER_X = {2: 289, 3: 411, 4: 533, 5: 655}  # groove centres of the harmonic faders
TRAVEL_TOP, TRAVEL_BOTTOM = 276, 398  # a fader thumb's centre at full and at zero
KNOB_CENTRE = {"drive": (116.5, 509.5)}
HEADER_RULE_Y = 54


class Failure(Exception):
    pass


def run(cmd, env, **kw):
    return subprocess.run(cmd, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=WAIT_CAP, **kw).stdout


def wait_for(what, condition, cap=WAIT_CAP):
    deadline = time.monotonic() + cap
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def start_display(width, height):
    """A display of our own: Xvfb picks a free number and reports it. It never
    resets, which could leave a later session's connection unanswered after
    the one before it has closed. Returns the server and its display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        ready, _, _ = select.select([f], [], [], WAIT_CAP)
        number = f.readline().strip() if ready else ""
    if not number:
        stop_display(xvfb)
        raise Failure("Xvfb reported no display")
    return xvfb, ":" + number


def stop_display(xvfb):
    xvfb.terminate()
    try:
        xvfb.wait(timeout=WAIT_CAP)
    except subprocess.TimeoutExpired:
        xvfb.kill()
        xvfb.wait()


class Screen:
    """One screenshot, as rows of RGB bytes."""

    def __init__(self, env):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT_CAP).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def at(self, x, y):
        i = 3 * (int(y) * self.width + int(x))
        return tuple(self.pixels[i:i + 3])


def is_ring(p):
    """The focus ring's light cream, unlike anything else near the controls."""
    return p[0] > 140 and p[1] > 130 and p[2] > 120 and p[0] - p[2] < 60


def brightness(p):
    return p[0] + p[1] + p[2]


class Standalone:
    def __init__(self, app, display, home):
        self.env = dict(os.environ, DISPLAY=display, HOME=home)
        self.home = home
        self.process = subprocess.Popen([app], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_for("the window", self.find_window).split()[0]
        self.scale = 1.0
        wait_for("the window to settle", self.geometry_settled)

    def find_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvalis$"], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             timeout=WAIT_CAP).stdout.strip()
        return out or None

    def geometry(self):
        out = run(["xdotool", "getwindowgeometry", "--shell", self.window], self.env)
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def geometry_settled(self):
        first = self.geometry()
        time.sleep(0.3)
        return first if first == self.geometry() else None

    def editor_origin(self):
        """The editor's top left on screen: centred in the frame, resting on its bottom edge."""
        x, y, w, h = self.geometry()
        editor_w = round(LAYOUT_W * self.scale)
        editor_h = round(editor_w * LAYOUT_H / LAYOUT_W)
        if w - editor_w != 2 * BORDER:
            raise Failure("the window is %d wide for an editor of %d" % (w, editor_w))
        return x + BORDER, y + h - BORDER - editor_h

    def to_screen(self, lx, ly):
        ox, oy = self.editor_origin()
        return round(ox + lx * self.scale), round(oy + ly * self.scale)

    def xdotool(self, *args):
        run(["xdotool"] + [str(a) for a in args], self.env)

    def move(self, lx, ly):
        self.xdotool("mousemove", *self.to_screen(lx, ly))

    def drag(self, start, points, modifier=None):
        """Presses at a layout point, moves through the others in small steps and releases.
        The points are placed by the window as it was at the press, as a hand would."""
        ox, oy = self.editor_origin()

        def place(lx, ly):
            return round(ox + lx * self.scale), round(oy + ly * self.scale)

        self.xdotool("mousemove", *place(*start))
        time.sleep(0.1)
        if modifier:
            self.xdotool("keydown", modifier)
        self.xdotool("mousedown", 1)
        last = start
        for target in points:
            for i in range(1, 9):
                self.xdotool("mousemove", *place(last[0] + (target[0] - last[0]) * i / 8,
                                                 last[1] + (target[1] - last[1]) * i / 8))
                time.sleep(0.01)
            last = target
        time.sleep(0.1)
        self.xdotool("mouseup", 1)
        if modifier:
            self.xdotool("keyup", modifier)
        time.sleep(0.15)

    def key(self, name, times=1):
        for _ in range(times):
            self.xdotool("key", name)
            time.sleep(0.03)
        time.sleep(0.15)

    def screen(self):
        # Lets the window's 33 ms tick and the paint that follows run first.
        time.sleep(0.25)
        return Screen(self.env)

    def close(self):
        """Closes the window by its close button and waits for a clean exit."""
        x, y, w, _ = self.geometry()
        self.xdotool("mousemove", x + w - 16, y + 13, "click", 1)
        try:
            self.process.wait(timeout=WAIT_CAP)
        except subprocess.TimeoutExpired:
            raise Failure("the application did not exit after its window was closed")
        if self.process.returncode != 0:
            raise Failure("the application exited with status %d" % self.process.returncode)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def juce_base64_decode(text):
    """The framework's own base64 variant: '<size>.<chars>', 6 bits per char, least significant first."""
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size_text, chars = text.split(".", 1)
    value = 0
    for i, c in enumerate(chars):
        value |= table.index(c) << (6 * i)
    return value.to_bytes(int(size_text) + 1, "little")[:int(size_text)]


def saved_parameters(home):
    settings = ElementTree.parse(os.path.join(home, ".config", "Orvalis.settings")).getroot()
    state = next(v.get("val") for v in settings.iter("VALUE") if v.get("name") == "filterState")
    block = juce_base64_decode(state)
    magic, size = struct.unpack("<4sI", block[:8])
    if magic != b"VC2!":
        raise Failure("the saved state has no XML header")
    xml = ElementTree.fromstring(block[8:8 + size].rstrip(b"\0"))
    return {p.get("id"): float(p.get("value")) for p in xml.iter("PARAM")}


def remembered_width(home):
    path = os.path.join(home, ".config", "OrvalisWindow.settings")
    root = ElementTree.parse(path).getroot()
    return int(next(v.get("val") for v in root.iter("VALUE") if v.get("name") == "windowWidth"))


# ---------------------------------------------------------------------------
def grip_row(app, screen, order):
    """The layout row of a fader's grip line: full-amber or full-orange pixels just left of its column."""
    column = FADER_X[order] - 6
    rows = []
    for ly10 in range((TRAVEL_TOP - 10) * 10, (TRAVEL_BOTTOM + 10) * 10, 5):
        ly = ly10 / 10
        p = screen.at(*app.to_screen(column, ly))
        if p[0] > 230 and p[2] < 80 and p[1] > 80:
            rows.append(ly)
    if not rows:
        raise Failure("no thumb found on the %d fader" % order)
    return (min(rows) + max(rows)) / 2


def header_rule_found(app, screen):
    """The 1-pixel header rule lies where the layout puts it, scaled: brighter than just above and below."""
    hits = 0
    for lx in (100, 300, 500, 700, 820):
        x, y = app.to_screen(lx, HEADER_RULE_Y + 0.5)
        here = max(brightness(screen.at(x, y + d)) for d in (-1, 0, 1))
        around = max(brightness(screen.at(x, y - 4)), brightness(screen.at(x, y + 4)))
        hits += here > around + 12
    return hits == 5


# A flat point inside each control's face, away from its text and outline.
CONTROL_FACES = {
    "power switch": (323, 19), "preset box": (380, 31), "4x OS": (629, 20), "Tube EQ": (707, 20),
    "Auto-Gain": (798, 20), "Anti-IMD": (790, 229), "Even Only": (780, 274), "Odd Only": (780, 311),
    "Balanced": (780, 348), "Clear": (780, 385), "2nd fader": (289, 337), "3rd fader": (411, 337),
    "4th fader": (533, 337), "5th fader": (655, 300), "mixer panel": (700, 420), "amplifier panel": (300, 465),
}


def controls_moved(before, before_origin, before_scale, after, after_origin, after_scale):
    """The controls whose face, at its layout place, looks different in two screenshots at two scales."""
    moved = []
    for name, (lx, ly) in CONTROL_FACES.items():
        a = before.at(round(before_origin[0] + lx * before_scale), round(before_origin[1] + ly * before_scale))
        b = after.at(round(after_origin[0] + lx * after_scale), round(after_origin[1] + ly * after_scale))
        if max(abs(a[i] - b[i]) for i in range(3)) > 12:
            moved.append("%s %s vs %s" % (name, a, b))
    return moved


def ring_around_fader(app, screen, order):
    lx = FADER_X[order] - 17
    for ly in (300, 337, 380):
        if not any(is_ring(screen.at(*app.to_screen(lx + d / 2, ly))) for d in range(-3, 4)):
            return False
    return True


def check(condition, message, failures):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def session_one(app_path, display, home, failures):
    app = Standalone(app_path, display, home)
    try:
        check(header_rule_found(app, app.screen()), "the editor sits where the window frame puts it", failures)

        # A fader dragged past both ends, the thumb following the pointer.
        app.drag((FADER_X[3], 337), [(FADER_X[3], 150)])
        check(abs(grip_row(app, app.screen(), 3) - TRAVEL_TOP) <= 1.5, "3rd fader at full draws its thumb at the top",
              failures)
        app.drag((FADER_X[3], TRAVEL_TOP), [(FADER_X[3], 520)])
        check(abs(grip_row(app, app.screen(), 3) - TRAVEL_BOTTOM) <= 1.5,
              "3rd fader at zero draws its thumb at the bottom", failures)
        app.drag((FADER_X[2], 337), [(FADER_X[2], 100)])

        # Stray clicks and drags 40 pixels beside a fader and a knob.
        app.drag((FADER_X[3] - 40, 300), [(FADER_X[3] - 40, 290)])
        app.drag((FADER_X[3] + 40, 300), [(FADER_X[3] + 40, 330)])
        kx, ky = KNOB_CENTRE["drive"]
        app.drag((kx - 40, ky), [(kx - 40, ky - 60)])

        # The 5th fader to zero, then Tab to it and step it with the arrow keys.
        app.drag((FADER_X[5], 337), [(FADER_X[5], 520)])
        zero = grip_row(app, app.screen(), 5)
        for _ in range(40):
            app.key("Tab")
            if ring_around_fader(app, app.screen(), 5):
                break
        else:
            raise Failure("Tab never brought the focus ring to the 5th fader")
        check(True, "Tab shows a focus ring on the fader it reaches", failures)
        app.key("Up", 5)
        five = grip_row(app, app.screen(), 5)
        app.key("Up", 5)
        ten = grip_row(app, app.screen(), 5)
        print("     5th fader thumb rows at 0, 5, 10: %.1f %.1f %.1f" % (zero, five, ten))
        check(zero - five >= 4.5 and five - ten >= 4.5, "the thumb at 0, 5 and 10 is drawn at three places", failures)

        # The window dragged by its corner to 150 %.
        before, before_origin = app.screen(), app.editor_origin()
        corner = (LAYOUT_W - 3, LAYOUT_H - 3)
        app.drag(corner, [(corner[0] + 430, corner[1] + 284)])
        app.scale = 1.5
        wait_for("the window at 150 %", lambda: app.geometry_settled() and app.geometry()[2] == 1290 + 2 * BORDER,
                 cap=10)
        shot = app.screen()
        check(header_rule_found(app, shot), "at 150 % the header rule is where the layout puts it, scaled", failures)
        moved = controls_moved(before, before_origin, 1.0, shot, app.editor_origin(), 1.5)
        check(not moved, "at 150 % every control shows at its layout place, scaled" +
              ("" if not moved else " (not: %s)" % ", ".join(moved)), failures)
        app.drag((FADER_X[4], 337), [(FADER_X[4], 150)])
        check(abs(grip_row(app, app.screen(), 4) - TRAVEL_TOP) <= 1.5,
              "at 150 % the 4th fader follows the pointer to its top", failures)
        # The "4x OS" switch, by its place in the layout.
        app.drag((629, 31), [(629, 31)])
        # 40 layout pixels beside the drive knob, scaled.
        app.drag((kx - 40, ky), [(kx - 40, ky - 60)])
    except Exception:
        app.kill()
        raise
    app.close()

    values = saved_parameters(home)
    print("     saved:", {k: round(v, 4) for k, v in sorted(values.items())})
    check(values["h2"] == 1.0, "2nd fader dragged past its top saves exactly 100", failures)
    check(values["h3"] == 0.0, "3rd fader dragged past its bottom saves exactly 0, untouched by clicks beside it",
          failures)
    check(abs(values["h4"] - 1.0) < 1e-6, "4th fader dragged to its top at 150 % saves exactly 100",
          failures)
    check(abs(values["h5"] - 0.10) < 1e-6, "5th fader stepped by ten arrow presses saves 10", failures)
    check(abs(values["drive"] - 0.38) < 1e-6, "drags beside the drive knob leave it at 38", failures)
    check(values["oversample4x"] == 0.0, "a click on the 4x OS switch at 150 % switches it off", failures)
    check(remembered_width(home) == 1290, "the 150 % width is remembered", failures)


def session_two(app_path, display, home, failures):
    app = Standalone(app_path, display, home)
    try:
        _, _, w, _ = app.geometry()
        check(w == 1290 + 2 * BORDER, "the next start opens at the remembered 150 %", failures)
    finally:
        app.kill()


def run_sessions(app_path, home, screen, sessions):
    """Runs the sessions one after another on one display of our own of the
    given size, each called with (app_path, display, home, failures), then
    removes the home folder. Returns the exit status."""
    xvfb = None
    failures = []
    try:
        xvfb, display = start_display(*screen)
        for session in sessions:
            session(app_path, display, home, failures)
    except Failure as e:
        failures.append(str(e))
        print("FAIL " + str(e))
    finally:
        if xvfb is not None:
            stop_display(xvfb)
        shutil.rmtree(home, ignore_errors=True)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


def main():
    return run_sessions(sys.argv[1], tempfile.mkdtemp(prefix="orvalis-gui-"), (2400, 1600), [session_one, session_two])


if __name__ == "__main__":
    sys.exit(main())
