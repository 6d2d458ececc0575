#!/usr/bin/env python3
"""Closing the window the way a window manager does (WM_DELETE_WINDOW) ends the program with status 0, and takes
the engine with it."""

import os

from harness import APP_IDENTIFIER, alive, check, descendants, main, poll


def test(desktop):
    program = desktop.start()
    window = desktop.wait_for_main_window(program)
    engine = program.engine_pid()
    check(engine, "the program runs no engine; " + program.describe())
    engine_processes = [engine] + descendants(engine)

    desktop.send_delete_window(window)
    status = program.wait(60, "the program to end after its window was closed")
    check(status == 0, f"closing the window: {program.describe()}")
    check(program.stderr_lines() == [], f"closing the window is no failure, yet: {program.describe()}")
    poll("the engine's processes to end", lambda: not any(alive(pid) for pid in engine_processes), 30,
         last_seen=lambda: [pid for pid in engine_processes if alive(pid)])
    check(desktop.main_window() is None, "the window is still there")
    # The engine kept its profile where the program keeps it, so the next start finds it again.
    profile = os.path.join(desktop.data_home, APP_IDENTIFIER)
    check(os.path.isfile(os.path.join(profile, "Local State")), f"no engine profile in {profile}")


if __name__ == "__main__":
    main("close", test)
