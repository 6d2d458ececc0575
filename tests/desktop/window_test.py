#!/usr/bin/env python3
"""The main window: class, place and size, caption before and after the page names itself, and the minimum size."""

import os
import re

from harness import (APP_IDENTIFIER, SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_TITLE, black, check, command_line, main,
                     pixel, poll, splash_gone, splash_shown)

WIDTH, HEIGHT = 1440, 900
MIN_WIDTH, MIN_HEIGHT = 1024, 680


def edge_points(width, height):
    """Points along all four edges of the window."""
    points = []
    for step in range(10):
        x, y = (width - 1) * step // 9, (height - 1) * step // 9
        points += [(x, 0), (x, height - 1), (0, y), (width - 1, y)]
    return points


def test(desktop):
    program = desktop.start()
    window = desktop.wait_for_main_window(program)

    expected = {"x": (SCREEN_WIDTH - WIDTH) // 2, "y": (SCREEN_HEIGHT - HEIGHT) // 2,
                "width": WIDTH, "height": HEIGHT}
    poll(f"the window to be placed at {expected}", lambda: desktop.geometry(window) == expected, 30,
         last_seen=lambda: desktop.geometry(window))

    def captions():
        return desktop.string_property(window, "_NET_WM_NAME"), desktop.string_property(window, "WM_NAME")
    # The engine names the window after its page; the program puts its own caption back as soon as it sees that.
    poll(f"the caption (_NET_WM_NAME, WM_NAME) to be {WINDOW_TITLE!r}",
         lambda: captions() == (WINDOW_TITLE, WINDOW_TITLE), 5, last_seen=captions)
    check(desktop.min_size_hint(window) == (MIN_WIDTH, MIN_HEIGHT),
          f"the minimum size hint is {desktop.min_size_hint(window)}")

    engine = program.engine_pid()
    check(engine, "the program runs no engine; " + program.describe())
    profile = os.path.join(desktop.data_home, APP_IDENTIFIER)
    check(f"--user-data-dir={profile}" in command_line(engine),
          f"the engine does not keep its profile in {profile}: {command_line(engine)}")

    # The shell page opens on its black splash. Black on every edge means the page reaches every edge: the
    # window's whole area is the page's inner area, nothing is drawn around it.
    desktop.capture_when(window, "the splash to fill the window",
                         lambda capture: splash_shown(capture)
                         and all(black(pixel(capture, x, y)) for x, y in edge_points(WIDTH, HEIGHT)),
                         60, interval=0.05)

    # The page named itself before its splash could show; once the splash is gone, the engine has long passed
    # that title on to the window, and the caption must still be the program's.
    desktop.capture_when(window, "the splash to fade out", splash_gone, 30)
    poll(f"after the page loaded, the caption (_NET_WM_NAME, WM_NAME) to be {WINDOW_TITLE!r}",
         lambda: captions() == (WINDOW_TITLE, WINDOW_TITLE), 5, last_seen=captions)
    check(desktop.geometry(window) == expected, f"after the page loaded, the geometry is {desktop.geometry(window)}")

    # The program's own icon, in the sizes a panel and a switcher ask for, rather than the engine's.
    icon = desktop.run_tool("xprop", "-id", str(window), "_NET_WM_ICON")
    sizes = re.findall(r"Icon \((\d+) x (\d+)\):", icon.stdout)
    check(sizes == [("32", "32"), ("64", "64"), ("128", "128")], f"the window's icon has the sizes {sizes}")

    # No window manager runs here to honour the hints, so the program holds the minimum itself.
    resized = desktop.run_tool("xdotool", "windowsize", str(window), "600", "400")
    check(resized.returncode == 0, f"xdotool windowsize failed: {resized.stderr}")

    def at_least_minimum():
        size = desktop.geometry(window)
        return size and size["width"] >= MIN_WIDTH and size["height"] >= MIN_HEIGHT
    poll("the window to grow back to its minimum size after a resize to 600x400", at_least_minimum, 30,
         last_seen=lambda: desktop.geometry(window))
    check(program.running(), "the program ended; " + program.describe())


if __name__ == "__main__":
    main("window", test)
