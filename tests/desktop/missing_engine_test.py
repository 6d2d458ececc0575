#!/usr/bin/env python3
"""With no engine installed, the program says so in an "Error" dialog and, once the user has closed it, ends
with status 1 and a line on stderr. Run as: missing_engine_test.py PROGRAM HOW, where HOW is how the user
answers: "return" presses Return, "close" closes the dialog, "link" first clicks the address in the dialog,
which the desktop's default handler must get while the dialog stays open, and then presses Return.

The program runs in a private mount namespace in which every place it looks for the engine is covered by
something that does not run, so it really finds none, while the rest of the machine is left as it is."""

import os
import shutil
import subprocess
import sys

from harness import check, main, poll

ENGINE_FOLDERS = ["/usr/lib/chromium", "/usr/lib/chromium-browser"]
ENGINE_LOCATIONS = ["/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser",
                    "/usr/bin/chromium", "/usr/bin/chromium-browser", "/snap/bin/chromium"]
MESSAGE = "Failed to setup app: no web engine is installed"

# Runs inside the new mount namespace: cover every engine, make sure none is left, then become the program.
COVER_ENGINES = r'''
set -u
empty_dir=$1 empty_file=$2 program=$3
cover() {
  mount --bind "$1" "$2" || { echo "setup: cannot cover $2" >&2; exit 97; }
}
for folder in __FOLDERS__; do
  if [ -d "$folder" ]; then cover "$empty_dir" "$folder"; fi
done
for location in __LOCATIONS__; do
  if [ -e "$location" ]; then cover "$empty_file" "$location"; fi
done
for location in __LOCATIONS__; do
  if [ -f "$location" ] && [ -x "$location" ]; then echo "setup: $location still runs" >&2; exit 97; fi
done
exec "$program"
'''.replace("__FOLDERS__", " ".join(ENGINE_FOLDERS)).replace("__LOCATIONS__", " ".join(ENGINE_LOCATIONS))


def install_default_handler(desktop):
    """Makes a stand-in the desktop's default handler of web addresses; returns the file it writes them to."""
    opened = os.path.join(desktop.tmp, "opened.txt")
    opener = os.path.join(desktop.tmp, "opener")
    with open(opener, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
    os.chmod(opener, 0o755)
    env = desktop.environment()
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "palumeno-test-opener.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Opener\nNoDisplay=true\n"
                f"Exec={opener} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=palumeno-test-opener.desktop\n"
                "x-scheme-handler/http=palumeno-test-opener.desktop\n")
    return opened


def link_pixels(desktop, window):
    """Where the dialog draws in the link colour: blue, where its other text is grey."""
    capture = desktop.pixels(window)
    if not capture:
        return []
    width, height, rgb = capture
    found = []
    for y in range(height):
        for x in range(width):
            r, g, b = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if b > 120 and b > r + 60 and b > g + 30:
                found.append((x, y))
    return found


def follow_link(desktop, program, window, opened):
    pixels = poll("the dialog to show a link", lambda: link_pixels(desktop, window), 10, interval=0.2)
    x, y = pixels[len(pixels) // 2]
    place = desktop.geometry(window)
    clicked = desktop.run_tool("xdotool", "mousemove", "--sync", str(place["x"] + x), str(place["y"] + y),
                               "click", "1")
    check(clicked.returncode == 0, f"cannot click the link: {clicked.stderr}")

    def addresses():
        if not os.path.exists(opened):
            return None
        with open(opened) as f:
            return f.read().split()
    handed = poll("the link to reach the default handler", addresses, 30, interval=0.2)
    check(len(handed) == 1 and handed[0].startswith("https://"), f"the default handler got {handed}")
    check(program.running(), "the program ended when the link was clicked; " + program.describe())
    check(desktop.search("--name", "^Error$") == [window], "the dialog closed when its link was clicked")


def test(desktop, how):
    check(shutil.which("unshare"), "unshare is not installed; this test needs it to hide the engine")
    probe = subprocess.run(["unshare", "-m", "true"], capture_output=True, text=True)
    check(probe.returncode == 0,
          "cannot make a private mount namespace here (`unshare -m true` failed: "
          f"{probe.stderr.strip()}); this test needs root or CAP_SYS_ADMIN to hide the engine")

    empty_dir = os.path.join(desktop.tmp, "no-engine")
    empty_file = os.path.join(desktop.tmp, "no-engine-file")
    os.makedirs(empty_dir)
    with open(empty_file, "w"):
        pass
    os.chmod(empty_file, 0o644)

    opened = install_default_handler(desktop) if how == "link" else None
    program = desktop.start(["unshare", "-m", "--propagation", "private", "sh", "-c", COVER_ENGINES, "sh",
                             empty_dir, empty_file, desktop.program_path])

    def dialog():
        check(program.running(), "the program ended without showing a dialog; " + program.describe())
        shown = desktop.search("--name", "^Error$")
        return shown[0] if shown else None
    window = poll('a window named "Error"', dialog, 60, interval=0.2)

    check(desktop.wm_pid(window) == program.pid, f"the dialog belongs to process {desktop.wm_pid(window)}, "
                                                 f"not to the program ({program.pid})")
    check("_NET_WM_WINDOW_TYPE_DIALOG" in desktop.property_text(window, "_NET_WM_WINDOW_TYPE"),
          "the Error window is not a dialog")
    check(program.running(), "the program ended while its dialog was open; " + program.describe())
    check(program.engine_pid() is None, "the program started an engine although none is installed")

    if how == "link":
        follow_link(desktop, program, window, opened)
    if how in ("return", "link"):
        focused = desktop.run_tool("xdotool", "windowfocus", "--sync", str(window))
        check(focused.returncode == 0, f"cannot focus the dialog: {focused.stderr}")
        pressed = desktop.run_tool("xdotool", "key", "--clearmodifiers", "Return")
        check(pressed.returncode == 0, f"cannot press Return: {pressed.stderr}")
    else:
        desktop.send_delete_window(window)

    status = program.wait(30, "the program to end after its dialog was closed")
    check(status == 1, f"after the dialog was closed: {program.describe()}")
    check(MESSAGE in program.stderr_lines(), f"after the dialog was closed: {program.describe()}")
    check(not program.sanitizer_report(), program.describe())


if __name__ == "__main__":
    how = sys.argv.pop() if len(sys.argv) == 3 else ""
    if how not in ("return", "close", "link"):
        raise SystemExit(f"usage: {sys.argv[0]} PROGRAM (return|close|link)")
    main(f"missing-engine-{how}", lambda desktop: test(desktop, how))
