#!/usr/bin/env python3
"""When the engine is killed under it, the program does not hang on: it reports it in one line on stderr and
ends with a failure status. Checked twice: while the program is still setting the engine up, and once the page
has loaded."""

import os
import signal

from harness import alive, check, descendants, main, poll


def kill_engine_and_expect_failure(desktop, program, moment):
    engine = program.engine_pid()
    check(engine, f"{moment}: the program runs no engine; " + program.describe())
    engine_processes = [engine] + descendants(engine)

    os.kill(engine, signal.SIGKILL)
    status = program.wait(60, f"the program to end after its engine was killed {moment}")
    # A positive status is an exit of its own; a negative one is a signal, that is a crash.
    check(status > 0, f"engine killed {moment}: {program.describe()}")
    check(len(program.stderr_lines()) == 1, f"engine killed {moment}, expected one line on stderr: "
                                            f"{program.describe()}")
    poll("the engine's other processes to end", lambda: not any(alive(pid) for pid in engine_processes), 30,
         last_seen=lambda: [pid for pid in engine_processes if alive(pid)])


def test(desktop):
    early = desktop.start()
    desktop.wait_for_main_window(early)
    kill_engine_and_expect_failure(desktop, early, "as its window appeared")

    loaded = desktop.start()
    window = desktop.wait_for_main_window(loaded)
    desktop.wait_for_page(window)
    kill_engine_and_expect_failure(desktop, loaded, "after the page loaded")


if __name__ == "__main__":
    main("engine-killed", test)
