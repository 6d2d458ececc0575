#!/usr/bin/env python3
"""A machine that cannot run the engine: no display to show the window on, or a temporary folder that cannot be
written. The program ends with status 1 and one line on stderr that names the cause, before any engine starts."""

import os
import subprocess
import tempfile

from harness import check, main


def cases(desktop):
    env = desktop.environment(data_home=tempfile.mkdtemp(prefix="palumeno-machine-"))
    no_display = {k: v for k, v in env.items() if k != "DISPLAY"}
    return [
        ("no display", no_display, "there is no display to show the window on (DISPLAY is not set)"),
        ("a display nobody serves", dict(env, DISPLAY=":97"), "the display :97 cannot be reached"),
        ("a temporary folder that is not there", dict(env, TMPDIR="/nonexistent/palumeno-tmp"),
         "the temporary folder /nonexistent/palumeno-tmp cannot be written"),
    ]


def test(desktop):
    for name, env, cause in cases(desktop):
        run = subprocess.run([desktop.program_path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=60)
        lines = run.stderr.splitlines()
        check(run.returncode == 1, f"{name}: status {run.returncode}, stderr {run.stderr!r}")
        check(len(lines) == 1 and cause in lines[0], f"{name}: stderr {run.stderr!r}, expected {cause!r}")
        check("ended unexpectedly" not in run.stderr, f"{name}: {run.stderr!r}")


if __name__ == "__main__":
    main("machine-causes", test)
