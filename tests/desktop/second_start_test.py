#!/usr/bin/env python3
"""A second start on the same profile gives way: it says why on stderr and ends with status 1, while the first
program keeps running with its window."""

from harness import check, main

MESSAGE = "Palumeno is already running; close it before starting it again."


def test(desktop):
    first = desktop.start()
    window = desktop.wait_for_main_window(first)
    first_engine = first.engine_pid()

    second = desktop.start()
    status = second.wait(60, "the second start to end")
    check(status == 1, f"the second start: {second.describe()}")
    check(second.stderr_lines() == [MESSAGE], f"the second start: {second.describe()}")

    check(first.running(), "the first program ended; " + first.describe())
    check(first.engine_pid() == first_engine, "the first program's engine changed")
    check(desktop.geometry(window) is not None, "the first program's window is gone")
    check(desktop.main_window() == window, f"the program's window is now {desktop.main_window()}, not {window}")
    # An engine started on the same profile would have handed a second window to the running one.
    windows = desktop.search("--class", "^palumeno$")
    check(len(windows) == 1, f"{len(windows)} windows of class palumeno are shown")


if __name__ == "__main__":
    main("second-start", test)
