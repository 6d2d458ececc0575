#!/usr/bin/env python3
"""The window's zoom keys are off: Ctrl with plus, equal, minus and the keypad's plus and minus, and Ctrl with the
mouse wheel, leave the page as it was. Pressed for real, through the X server: the engine's own zoom shortcuts
never see input sent over its debugging channel.

The same presses are first made on a bare engine window that the test starts itself, where each of them must zoom
the page. Otherwise the presses do not reach an engine window the way this test makes them, and an unchanged page
in the program's window would prove nothing.
"""

import os
import signal
import time

from harness import TestFailure, check, main, notice_shown, poll, splash_gone

# Each gesture is (name, xdotool arguments). Zooming in and out both, since a guard could miss one direction.
KEY_GESTURES = [("ctrl+plus", ["key", "ctrl+plus"]),
                ("ctrl+equal", ["key", "ctrl+equal"]),
                ("ctrl+minus", ["key", "ctrl+minus"]),
                ("ctrl+keypad plus", ["key", "ctrl+KP_Add"]),
                ("ctrl+keypad minus", ["key", "ctrl+KP_Subtract"])]
WHEEL_GESTURES = [("ctrl+wheel up", ["keydown", "ctrl", "click", "--repeat", "3", "--delay", "150", "4",
                                     "keyup", "ctrl"]),
                  ("ctrl+wheel down", ["keydown", "ctrl", "click", "--repeat", "3", "--delay", "150", "5",
                                       "keyup", "ctrl"])]
GESTURES = KEY_GESTURES + WHEEL_GESTURES

# How long a gesture has to show. The bare window must show every zoom within this time, so the program's window
# staying unchanged for as long means the zoom was held, not merely late.
WATCH_SECONDS = 5.0

ENGINES = ["/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser", "/usr/bin/chromium",
           "/usr/bin/chromium-browser", "/snap/bin/chromium"]
BARE_TITLE = "bare zoom window"
BARE_PAGE = (f"data:text/html,<title>{BARE_TITLE}</title>"
             "<p style='font-size:40px'>zoom me, zoom me, zoom me</p>")
# Much as the program starts its engine, less the zoom guard and --disable-pinch: the same kind of window, reached
# by input the same way.
BARE_SWITCHES = ["--no-sandbox", "--test-type", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                 "--site-per-process", "--ozone-platform=x11", "--window-position=240,90", "--window-size=1440,900"]


def differing_pixels(first, second):
    if first[:2] != second[:2]:
        return first[0] * first[1]
    return sum(1 for offset in range(0, len(first[2]), 3)
               if first[2][offset:offset + 3] != second[2][offset:offset + 3])


def settled(desktop, window, what, quiet_seconds=2.0):
    """A capture of the window once it has shown the same thing for quiet_seconds."""
    since = [None, None]  # the capture seen last, and when it was first seen

    def quiet():
        capture = desktop.pixels(window)
        if not capture or capture != since[0]:
            since[:] = [capture, time.monotonic()]
            return None
        return capture if time.monotonic() - since[1] >= quiet_seconds else None
    return poll(f"{what} to stop changing", quiet, 60, interval=0.3)


def wait_for_notice(desktop, window):
    """Waits until the window shows what it ends on here, with no service to reach: the shell's notice over the
    framed error page. Not the error page itself: the host tells the shell of it once it knows, which on a busy
    machine comes seconds after the page is painted, and would change the whole window after the baseline. Not
    by seeing the splash come and go first: on a busy machine the engine may paint it never or between two
    captures."""
    desktop.capture_when(window, "the shell's notice", lambda capture: splash_gone(capture) and notice_shown(capture),
                         90, interval=0.2)


def first_change(desktop, window, baseline):
    """The first capture within WATCH_SECONDS from now that differs from baseline, or None."""
    deadline = time.monotonic() + WATCH_SECONDS
    while time.monotonic() < deadline:
        capture = desktop.pixels(window)
        if capture and capture != baseline:
            return capture
        time.sleep(0.1)
    return None


def put_input_on(desktop, window):
    """Gives the window the keyboard and puts the pointer over its middle, as a user would before pressing. With
    no window manager here, focus goes straight through the X server."""
    focused = desktop.run_tool("xdotool", "windowfocus", "--sync", str(window))
    check(focused.returncode == 0, f"xdotool windowfocus failed: {focused.stderr}")
    geometry = desktop.geometry(window)
    check(geometry, "the window is gone")
    x, y = geometry["x"] + geometry["width"] // 2, geometry["y"] + geometry["height"] // 2
    # Not "mousemove --sync": that waits for the pointer to move, forever when it is already there.
    moved = desktop.run_tool("xdotool", "mousemove", str(x), str(y))
    check(moved.returncode == 0, f"xdotool mousemove failed: {moved.stderr}")
    poll(f"the pointer to be at {x},{y}",
         lambda: desktop.run_tool("xdotool", "getmouselocation").stdout.startswith(f"x:{x} y:{y} "), 10,
         last_seen=lambda: desktop.run_tool("xdotool", "getmouselocation").stdout.strip())
    holder = desktop.run_tool("xdotool", "getwindowfocus").stdout.strip()
    check(holder == str(window), f"the keyboard is on window {holder}, not on {window}")


def press(desktop, window, name, arguments):
    # Focus again before every gesture: a popup of the engine's may have taken it since.
    put_input_on(desktop, window)
    pressed = desktop.run_tool("xdotool", *arguments)
    check(pressed.returncode == 0, f"xdotool could not press {name}: {pressed.stderr}")


def engine_path():
    for path in ENGINES:
        if os.access(path, os.X_OK):
            return path
    raise TestFailure(f"no engine at any of {ENGINES}")


def bare_window_zooms(desktop):
    """Every gesture zooms a bare engine window that runs no guard."""
    profile = os.path.join(desktop.tmp, "bare-profile")
    bare = desktop.start([engine_path(), *BARE_SWITCHES, f"--user-data-dir={profile}", f"--app={BARE_PAGE}"])

    def found():
        check(bare.running(), "the bare engine ended before its window appeared; " + bare.describe())
        windows = desktop.search("--name", f"^{BARE_TITLE}$")
        return windows[0] if windows else None
    window = poll("the bare engine's window", found, 60, interval=0.2)
    put_input_on(desktop, window)
    baseline = settled(desktop, window, "the bare window")
    check(any(max(baseline[2][offset:offset + 3]) < 100 for offset in range(0, len(baseline[2]), 3)),
          "the bare window shows no text to zoom")

    for name, arguments in GESTURES:
        press(desktop, window, name, arguments)
        pressed_at = time.monotonic()
        zoomed = first_change(desktop, window, baseline)
        check(zoomed, f"{name} did not zoom the bare engine window within {WATCH_SECONDS} s: the presses do not "
                      "reach an engine window this way, and this test could not see a zoom in the program's either")
        print(f"control: {name} zoomed the bare window within {time.monotonic() - pressed_at:.1f} s "
              f"({differing_pixels(baseline, zoomed)} pixels changed)")
        # Back to where it started, so that the next gesture is judged on its own.
        press(desktop, window, "ctrl+0", ["key", "ctrl+0"])
        poll(f"the bare window to return to its first look after {name} and ctrl+0",
             lambda: desktop.pixels(window) == baseline, 30, interval=0.2)

    # Out of the way of the program's window, which opens where this one is.
    os.kill(bare.pid, signal.SIGTERM)
    bare.wait(30, "the bare engine to end")
    poll("the bare engine's window to go", lambda: not desktop.search("--name", f"^{BARE_TITLE}$"), 30)


def program_window_holds_zoom(desktop):
    program = desktop.start()
    window = desktop.wait_for_main_window(program)
    wait_for_notice(desktop, window)
    # The pointer over the window changes how a button under it looks; it is put there before the first capture,
    # so that only a zoom could change the window afterwards.
    put_input_on(desktop, window)
    baseline = settled(desktop, window, "the program's window")

    for name, arguments in GESTURES:
        press(desktop, window, name, arguments)
        changed = first_change(desktop, window, baseline)
        if changed:
            raise TestFailure(f"{name} changed the program's window ({differing_pixels(baseline, changed)} pixels "
                              "differ): its zoom keys are not off")
        print(f"program: {name} left the window unchanged for {WATCH_SECONDS} s")
    check(program.running(), "the program ended; " + program.describe())


def test(desktop):
    bare_window_zooms(desktop)
    program_window_holds_zoom(desktop)


if __name__ == "__main__":
    main("zoom", test)
