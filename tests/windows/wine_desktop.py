"""What the drivers of the Windows tests share: the build's own Wine prefix, and the windows on the virtual display."""

import os
import subprocess
import time


def wine_environment(build):
    """The environment that runs a program in the build's Wine prefix (scripts/test-windows.sh made it)."""
    return dict(os.environ, WINEPREFIX=os.path.join(build, "wine-prefix"), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=")


def windows_named(name):
    """The X windows whose name matches the pattern."""
    found = subprocess.run(["xdotool", "search", "--name", name], stdout=subprocess.PIPE, text=True, timeout=10)
    return found.stdout.split()


def window_exists(window):
    return subprocess.run(["xdotool", "getwindowname", window], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=10).returncode == 0


def press_return_in(window, seconds=30):
    """Answers a dialog as the cashier would: its window focused, Return pressed. A window found as soon as it is
    made may not take the focus yet (it is not shown until Wine maps it): it is tried again until it is gone."""
    deadline = time.monotonic() + seconds
    while window_exists(window) and time.monotonic() < deadline:
        try:
            focused = subprocess.run(["xdotool", "windowfocus", "--sync", window], stderr=subprocess.DEVNULL,
                                     timeout=5).returncode == 0
        except subprocess.TimeoutExpired:
            focused = False
        if focused:
            subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], timeout=10)
        time.sleep(0.5)
