#!/usr/bin/env python3
"""When the engine is killed under it, the program does not hang on. Before the engine has shown the shell page, it
reports it in one line on stderr and ends with a failure status. Once it has, however far the framed service has
loaded (here it never does: the service cannot be reached), it starts a new engine on the same profile, puts the window back where the user left it and shows the shell page again, with
one line on stderr each time; only the third failure within a minute ends it, after an "Error" dialog."""

import os
import signal
import tempfile

from harness import alive, check, descendants, main, poll, splash_gone


def kill_engine(program, moment):
    engine = program.engine_pid()
    check(engine, f"{moment}: the program runs no engine; " + program.describe())
    engine_processes = [engine] + descendants(engine)
    os.kill(engine, signal.SIGKILL)
    return engine_processes


def all_ended(engine_processes):
    poll("the engine's other processes to end", lambda: not any(alive(pid) for pid in engine_processes), 30,
         last_seen=lambda: [pid for pid in engine_processes if alive(pid)])


def killed_while_setting_up(desktop):
    # A profile of its own: a program that won the race below is ended from outside, with its engine.
    program = desktop.start(data_home=tempfile.mkdtemp(prefix="palumeno-setting-up-"))
    desktop.wait_for_main_window(program)
    gone = kill_engine(program, "as its window appeared")

    # The window may have shown its page before the kill landed: then the engine is started again, as at any
    # later time. Either way one line on stderr says what happened.
    def outcome():
        if not program.running():
            return "ended"
        return "started again" if any("it is started again" in line for line in program.stderr_lines()) else None
    seen = poll("the program to end, or to start its engine again, after its engine was killed as its window "
                "appeared", outcome, 60, last_seen=program.describe)
    if seen == "ended":
        # A positive status is an exit of its own; a negative one is a signal, that is a crash.
        check(program.popen.returncode > 0, f"engine killed as its window appeared: {program.describe()}")
    else:
        for pid in [program.pid] + descendants(program.pid):
            os.kill(pid, signal.SIGKILL)
        program.wait(30)
    check(len(program.stderr_lines()) == 1, f"expected one line on stderr: {program.describe()}")
    all_ended(gone)


def killed_while_running(desktop):
    program = desktop.start()
    window = desktop.wait_for_main_window(program)
    desktop.wait_for_page(window)
    moved = desktop.run_tool("xdotool", "windowmove", "--sync", str(window), "40", "60")
    check(moved.returncode == 0, f"xdotool windowmove failed: {moved.stderr}")
    before = poll("the window at its new place", lambda: (lambda g: g if g and (g["x"], g["y"]) == (40, 60) else None)(
        desktop.geometry(window)), 10)

    for failure in (1, 2):
        first_engine = program.engine_pid()
        gone = kill_engine(program, f"before failure {failure}")
        all_ended(gone)

        def new_window():
            check(program.running(), f"the program ended after failure {failure}; " + program.describe())
            engine = program.engine_pid()
            found = desktop.main_window() if engine not in (None, first_engine) else None
            # X may hand the new window the old one's id: the window is known by the engine that owns it.
            return found if found and desktop.wm_pid(found) == engine else None
        window = poll(f"a new window after failure {failure}", new_window, 90, interval=0.2)
        # The splash may come and go before a capture sees it: the shell page painted is what counts.
        desktop.capture_when(window, "the shell page in the new window", splash_gone, 60)
        check(len(program.stderr_lines()) == failure, f"after failure {failure}: {program.describe()}")
        check("it is started again" in program.stderr_lines()[-1], program.describe())
        placed = poll("the window back in its place", lambda: (lambda g: g if g and (g["x"], g["y"]) == (
            before["x"], before["y"]) else None)(desktop.geometry(window)), 20,
            last_seen=lambda: desktop.geometry(window))
        check((placed["width"], placed["height"]) == (before["width"], before["height"]),
              f"the window came back as {placed}, it was {before}")

    kill_engine(program, "before the third failure")

    def notice():
        check(program.running(), "the program ended without its Error dialog; " + program.describe())
        shown = desktop.search("--name", "^Error$")
        return shown[0] if shown else None
    dialog = poll('a window named "Error"', notice, 60, interval=0.2)
    check(desktop.wm_pid(dialog) == program.pid, "the Error dialog is not the program's")
    desktop.send_delete_window(dialog)
    status = program.wait(30, "the program to end after its Error dialog")
    check(status == 1, f"after the third failure: {program.describe()}")
    check(len(program.stderr_lines()) == 3, f"expected three lines on stderr: {program.describe()}")
    check(not program.sanitizer_report(), program.describe())


def test(desktop):
    killed_while_setting_up(desktop)
    killed_while_running(desktop)


if __name__ == "__main__":
    main("engine-killed", test)
