#!/usr/bin/env python3
"""The real program under Wine, which has no WebView2 runtime: it finds the loader beside it and no runtime, shows
its "Error" notice, and once the notice is answered ends with status 1 and its reason on stderr.

Run by ctest in the Windows build (scripts/test-windows.sh has started the prefix's server):
  missing_runtime_test.py <palumeno.exe>"""

import os
import subprocess
import sys
import tempfile
import time

from wine_desktop import press_return_in, windows_named, wine_environment

program = sys.argv[1]
build = os.path.dirname(os.path.dirname(os.path.dirname(program)))
env = wine_environment(build)
MESSAGE = "Failed to setup app: no web engine is installed"


def main():
    if not os.path.exists(os.path.join(os.path.dirname(program), "WebView2Loader.dll")):
        print("FAILED: the build put no WebView2Loader.dll beside the program")
        return 1
    with tempfile.TemporaryFile() as log:
        # Never ctest's pipes: they would stay open for as long as any Wine process does.
        started = subprocess.Popen(["wine", program], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        try:
            deadline = time.monotonic() + 60
            notice = []
            while not notice and time.monotonic() < deadline and started.poll() is None:
                time.sleep(0.5)
                notice = windows_named("^Error$")
            if not notice:
                print("FAILED: no notice appeared")
                return 1
            time.sleep(1)  # the program must wait for the answer, not end on its own
            if started.poll() is not None:
                print(f"FAILED: the program ended (status {started.returncode}) before the notice was answered")
                return 1
            press_return_in(notice[0])
            status = started.wait(timeout=60)
        finally:
            if started.poll() is None:
                started.kill()
        log.seek(0)
        output = log.read().decode(errors="replace")
    print(output, end="")
    if status != 1 or MESSAGE not in output:
        print(f"FAILED: status {status}, expected 1 with \"{MESSAGE}\"")
        return 1
    print("ok: the notice was shown and answered; the program ended with status 1 and its reason")
    return 0


if __name__ == "__main__":
    sys.exit(main())
