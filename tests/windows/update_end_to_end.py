#!/usr/bin/env python3
"""An update on Windows from end to end, under Wine: scripts/package-windows.sh builds the NSIS installer or the
MSI of this build and signs it with a minisign key made for the test; the loopback HTTPS update server offers it in
a static manifest; update_hand_over.exe, marked with the installer's kind as the packaged program is, checks,
downloads, verifies and hands the installer to the system; the installer installs the program for the user and
starts it again; the uninstaller takes it away.

Run by ctest in the Windows build (scripts/test-windows.sh has started the prefix's server):
  update_end_to_end.py <source folder> <build folder> <update_hand_over.exe> nsis|msi"""

import base64
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from wine_desktop import press_return_in, windows_named, wine_environment

source, build, hand_over, KIND = sys.argv[1:5]
VERSION = "1.0.1"
SETUP = f"Palumeno_{VERSION}_x64-setup.exe" if KIND == "nsis" else f"Palumeno_{VERSION}_x64_en-US.msi"
EXTENSION = "exe" if KIND == "nsis" else "msi"
prefix = os.path.join(build, "wine-prefix")
wine_env = wine_environment(build)
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def poll(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.5)
    return condition()


def user_folder(*parts):
    """A path in the Wine user's own folders (the user is named after the Unix one)."""
    users = [u for u in glob.glob(os.path.join(prefix, "drive_c", "users", "*")) if not u.endswith("Public")]
    return os.path.join(users[0], *parts)


def processes_running(fragment):
    """This prefix's Unix processes whose command line holds the fragment: Wine shows a Windows program's own path
    there. Another prefix's program (another build's tests on the same machine) has the same Windows path: only
    the Wine prefix in a process's environment tells them apart."""
    found = []
    ours = f"WINEPREFIX={os.path.realpath(prefix)}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace")
            if fragment.lower() not in line.lower():
                continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if any(variable.startswith(b"WINEPREFIX=") and
               os.path.realpath(variable[len(b"WINEPREFIX="):].decode(errors="replace")).encode() ==
               ours[len(b"WINEPREFIX="):] for variable in environment):
            found.append(int(entry))
    return found


def wine(*args, log, timeout):
    # Never ctest's pipes: a Wine process started from here (the installer, the program) could keep them open.
    with open(log, "ab") as out:
        return subprocess.run(["wine", *args], env=wine_env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                              timeout=timeout).returncode


def main():
    work = tempfile.mkdtemp(prefix="palumeno-update-e2e-")
    dist = os.path.join(work, "dist")
    log = os.path.join(work, "wine.log")
    install_dir = user_folder("AppData", "Local", "Palumeno")
    installed = os.path.join(install_dir, "palumeno.exe")
    start_menu = user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Palumeno.lnk")
    # What an earlier run installed would prove nothing.
    shutil.rmtree(install_dir, ignore_errors=True)
    if os.path.exists(start_menu):
        os.remove(start_menu)

    subprocess.run(["minisign", "-G", "-W", "-p", f"{work}/key.pub", "-s", f"{work}/key.sec"], check=True,
                   stdout=subprocess.DEVNULL)
    packaged = subprocess.run([f"{source}/scripts/package-windows.sh", "--key", f"{work}/key.sec", "--build-dir",
                               build, "--out", dist, "--version", VERSION, "--only", KIND],
                              check=True, stdout=subprocess.PIPE, text=True).stdout.split()
    setup = os.path.join(dist, SETUP)
    check(packaged == [setup], f"the packaging names the installer it made ({packaged})")
    with open(f"{work}/key.pub", "rb") as f:
        public_key = base64.b64encode(f.read()).decode()
    with open(setup + ".sig", "rb") as f:
        signature = base64.b64encode(f.read()).decode()

    server = subprocess.Popen([sys.executable, f"{source}/tests/fixtures/update_server.py", dist],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        lines = dict(server.stdout.readline().split(" ", 1) for _ in range(3))
        port, ca = int(lines["PORT"]), lines["CA"].strip()
        # By name: curl's Schannel checks a certificate's DNS names only, not its IP addresses.
        base = f"https://localhost:{port}"
        # The plain key leads nowhere: only a program that reads its mark asks for its installer's key first.
        manifest = {"version": VERSION, "notes": "", "pub_date": "2026-12-18T09:00:00Z",
                    "platforms": {"windows-x86_64": {"url": f"{base}/status/404", "signature": signature},
                                  f"windows-x86_64-{KIND}": {"url": f"{base}/files/{SETUP}", "signature": signature}}}
        with open(os.path.join(dist, "latest.json"), "w") as f:
            json.dump(manifest, f)

        updater = os.path.join(work, "updater", "update_hand_over.exe")
        os.makedirs(os.path.dirname(updater))
        shutil.copy(hand_over, updater)
        subprocess.run([f"{source}/tools/set-installer-kind", updater, KIND], check=True)
        status = wine(updater, f"{base}/files/latest.json", public_key, "Z:" + ca, log=log, timeout=180)
        with open(log, errors="replace") as f:
            print(f.read(), end="")
        if not check(status == 0, f"the installer was verified and handed over (status {status})"):
            return

        # The installer starts the program once it has finished: then everything it installs is there.
        check(poll(lambda: processes_running(r"\Palumeno\palumeno.exe"), 120),
              "the installer started the installed program again")
        check(os.path.exists(installed), "the installer put the program into the user's LocalAppData")
        check(os.path.exists(os.path.join(install_dir, "WebView2Loader.dll")), "the WebView2 loader is beside it")
        if KIND == "nsis":
            check(os.path.exists(os.path.join(install_dir, "uninstall.exe")), "the uninstaller is beside it")
        check(os.path.exists(start_menu), "the Start menu has its entry")
        with open(installed, "rb") as f:
            program = f.read()
        check(f"PALUMENO_INSTALLER_KIND={KIND}".encode() in program, f"the installed program is marked {KIND}")
        check(len(program) < os.path.getsize(f"{build}/host/app/palumeno.exe"), "the installed program is stripped")
        # The system's temporary folder, wherever this Wine keeps it in the user's folders.
        kept = sorted(glob.glob(user_folder("**", f"Palumeno-{VERSION}-updater-*", f"Palumeno-{VERSION}-installer.{EXTENSION}"),
                                recursive=True), key=os.path.getmtime)
        with open(setup, "rb") as f:
            made = f.read()
        check(bool(kept) and open(kept[-1], "rb").read() == made,
              "the installer was written whole into the update's working folder")

        # Without a web view the program shows its missing-engine notice: answering it ends the program.
        notice = []
        check(poll(lambda: notice.extend(windows_named("^Error$")) or notice, 30), "the program shows its notice")
        for window in notice:
            press_return_in(window)
        # A program that still runs holds its folder: the uninstaller could not remove it.
        check(poll(lambda: not processes_running(r"\Palumeno\palumeno.exe"), 30), "the program ended")
        # The NSIS uninstaller copies itself away and returns at once; what it removes goes soon after.
        if KIND == "nsis":
            wine(os.path.join(install_dir, "uninstall.exe"), "/S", log=log, timeout=60)
        else:
            wine("msiexec", "/x", "Z:" + setup, "/qn", log=log, timeout=120)
        check(poll(lambda: not os.path.exists(install_dir), 60), "the uninstaller removed the program's folder")
        check(not os.path.exists(start_menu), "the uninstaller removed the Start menu entry")
    finally:
        # A program the installer started and a failed check left running would take the next test's start for
        # a second one of its own.
        for pid in processes_running(r"\Palumeno\palumeno.exe"):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        server.stdin.close()
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
