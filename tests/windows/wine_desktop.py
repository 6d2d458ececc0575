"""What the drivers of the Windows tests share: the build's own Wine prefix, and the windows on the virtual display."""

import os
import subprocess


def wine_environment(build):
    """The environment that runs a program in the build's Wine prefix (scripts/test-windows.sh made it)."""
    return dict(os.environ, WINEPREFIX=os.path.join(build, "wine-prefix"), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=")


def windows_named(name):
    """The X windows whose name matches the pattern."""
    found = subprocess.run(["xdotool", "search", "--name", name], stdout=subprocess.PIPE, text=True, timeout=10)
    return found.stdout.split()


def press_return_in(window):
    """Answers a dialog as the cashier would: its window focused, Return pressed."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=10)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], timeout=10)
