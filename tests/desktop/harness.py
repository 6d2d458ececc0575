"""Shared pieces of the desktop tests: a private X server, the program under it, X11 queries and cleanup.

Every test runs inside one Desktop. The test process makes itself the subreaper of everything it starts, so
that processes orphaned on the way (the engine's helpers, a namespace wrapper) are still its own to find and
end; and every child gets SIGKILL should the test itself die, so a killed test leaves nothing behind either.
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

WINDOW_TITLE = "Palumeno - Vazer ORO"
WINDOW_CLASS = "palumeno"
APP_IDENTIFIER = "com.palumeno.pos"
SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def poll(what, condition, timeout, interval=0.1, last_seen=None):
    """Returns the first true value of condition(); fails once `timeout` seconds have gone by without one,
    telling what last_seen() reports at that moment."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            seen = f"; last seen: {last_seen()}" if last_seen else ""
            raise TestFailure(f"timed out after {timeout} s waiting for {what}{seen}")
        time.sleep(interval)


def _die_with_test():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _raise_exit(signum, _frame):
    raise SystemExit(128 + signum)


# --- processes -------------------------------------------------------------------------------------------

def process_state(pid):
    """The one-letter state of a process, or None when there is no such process."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2]


def alive(pid):
    return process_state(pid) not in (None, "Z", "X")


def _parent_map():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
    return parents


def descendants(pid):
    parents = _parent_map()
    found, frontier = [], [pid]
    while frontier:
        current = frontier.pop()
        for child, parent in parents.items():
            if parent == current:
                found.append(child)
                frontier.append(child)
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [part.decode(errors="replace") for part in f.read().split(b"\0") if part]
    except OSError:
        return []


def _reap_all():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


# --- what the window shows ------------------------------------------------------------------------------

def pixel(capture, x, y):
    width, _, rgb = capture
    offset = (y * width + x) * 3
    return tuple(rgb[offset:offset + 3])


def black(rgb):
    return max(rgb) < 12


def _teal(rgb):
    # The logo's teal, and not the soft edge of white text on the offline notice's blue, which comes close.
    r, g, b = rgb
    return r < 60 and g > 130 and b > 130


def splash_logo_shown(capture):
    """Whether the middle of the window shows the brand logo's letter, which only the splash shows."""
    width, height, _ = capture
    return any(_teal(pixel(capture, x, y))
               for y in range(height // 2 - 200, height // 2 + 150, 3)
               for x in range(width // 2 - 260, width // 2 + 260, 3))


def splash_shown(capture):
    return black(pixel(capture, 40, 40)) and splash_logo_shown(capture)


def splash_gone(capture):
    return not black(pixel(capture, 40, 40)) and not splash_logo_shown(capture)


def notice_shown(capture):
    """Whether the shell's notice covers the window (no connection, the service does not answer): its corner is
    the notices' dark blue, which neither the splash (black) nor a framed page shows there."""
    r, g, b = pixel(capture, 40, 40)
    return r < 40 and 20 <= g < 60 and 35 <= b < 80 and b > r + 20


# --- X11 through Xlib, for what the command-line tools cannot send -------------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    xlib = ctypes.cdll.LoadLibrary(name)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.restype = ctypes.c_int
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


# --- the desktop -----------------------------------------------------------------------------------------

class Program:
    """One run of the program (or of a wrapper that ends in it), with its output kept in files."""

    def __init__(self, popen, stderr_path):
        self.popen = popen
        self.pid = popen.pid
        self._stderr_path = stderr_path

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout, what="the program to end"):
        poll(what, lambda: not self.running(), timeout)
        return self.popen.returncode

    def stderr(self):
        with open(self._stderr_path, errors="replace") as f:
            return f.read()

    def sanitizer_report(self):
        """Whether a sanitized build of the program reported an error of its own."""
        return "Sanitizer" in self.stderr()

    def stderr_lines(self):
        return [line for line in self.stderr().splitlines() if line.strip()]

    def engine_pid(self):
        """The engine the program started: its child running chromium over the DevTools pipe."""
        for child, parent in _parent_map().items():
            args = command_line(child)
            if (parent == self.pid and alive(child) and args and os.path.basename(args[0]).startswith("chromium")
                    and "--remote-debugging-pipe" in args):
                return child
        return None

    def describe(self):
        status = "running" if self.running() else f"ended with status {self.popen.returncode}"
        return f"program {status}; its stderr:\n{self.stderr() or '(empty)'}"


class Desktop:
    """A private X server with its own temporary folders; ends everything it started on the way out."""

    def __init__(self, name, program_path):
        self.name = name
        self.program_path = os.path.abspath(program_path)
        self.tmp = None
        self.display = None
        self._xvfb_log = None
        self._runs = 0

    def __enter__(self):
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(signum, _raise_exit)
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        for tool in ("Xvfb", "xdotool", "xwininfo", "xprop", "import"):
            check(shutil.which(tool), f"{tool} is not installed; scripts/install-deps.sh installs it")
        check(os.access(self.program_path, os.X_OK), f"no program at {self.program_path}")
        self.tmp = tempfile.mkdtemp(prefix=f"palumeno-desktop-{self.name}-")
        self.data_home = os.path.join(self.tmp, "data")
        os.makedirs(self.data_home)
        try:
            self._start_xvfb()
        except BaseException:
            self.cleanup()
            raise
        return self

    def __exit__(self, kind, value, tb):
        self.cleanup()
        return False

    def _start_xvfb(self):
        # Xvfb picks a free display number itself and reports it once it accepts clients: no race with
        # other tests running at the same time, and no guessing when it is ready.
        read_end, write_end = os.pipe()
        self._xvfb_log = os.path.join(self.tmp, "xvfb.log")
        with open(self._xvfb_log, "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                preexec_fn=_die_with_test)
        os.close(write_end)
        text = b""
        deadline = time.monotonic() + 30
        try:
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                check(left > 0, "Xvfb did not report its display within 30 s")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 64)
                    if not chunk:
                        with open(self._xvfb_log, errors="replace") as f:
                            raise TestFailure("Xvfb failed to start:\n" + f.read())
                    text += chunk
        finally:
            os.close(read_end)
        self.display = ":" + text.decode().strip()

    def environment(self, data_home=None):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        home = os.path.join(self.tmp, "home")
        os.makedirs(home, exist_ok=True)
        env.update(DISPLAY=self.display, HOME=home, XDG_DATA_HOME=data_home or self.data_home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        # A sanitized build reports its own leaks; those of the desktop libraries are known and left out. Full
        # stacks are needed to tell the two apart.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0"]))
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={_SUPPRESSIONS}",
                                                     "print_suppressions=0"]))
        return env

    def start(self, argv=None, data_home=None):
        """Starts the program (or argv, a wrapper that ends by running it) on this desktop, with its data under
        data_home when given."""
        self._runs += 1
        out = os.path.join(self.tmp, f"run{self._runs}.stdout")
        err = os.path.join(self.tmp, f"run{self._runs}.stderr")
        with open(out, "w") as stdout, open(err, "w") as stderr:
            popen = subprocess.Popen(argv or [self.program_path], env=self.environment(data_home),
                                     stdin=subprocess.DEVNULL,
                                     stdout=stdout, stderr=stderr, preexec_fn=_die_with_test)
        return Program(popen, err)

    # --- X queries ---

    def run_tool(self, *args, timeout=30):
        return subprocess.run(list(args), env=self.environment(), stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, errors="replace", timeout=timeout)

    def search(self, *criteria):
        """Ids of the viewable windows that xdotool finds with these search criteria."""
        result = self.run_tool("xdotool", "search", "--onlyvisible", *criteria)
        return [int(line) for line in result.stdout.split() if line.strip().isdigit()]

    def main_window(self):
        """The program's viewable window of class "palumeno", or None while there is none."""
        for window in self.search("--class", f"^{WINDOW_CLASS}$"):
            if self.wm_class(window)[1:] == [WINDOW_CLASS]:
                return window
        return None

    def wait_for_main_window(self, program, timeout=90):
        def found():
            check(program.running(), "the program ended before its window appeared; " + program.describe())
            return self.main_window()
        return poll("the program's window", found, timeout, interval=0.2)

    def geometry(self, window):
        """x, y, width and height of a window, or None when it is gone."""
        result = self.run_tool("xwininfo", "-id", str(window))
        if result.returncode != 0:
            return None
        fields = {}
        for key, name in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                          ("width", "Width"), ("height", "Height")):
            match = re.search(rf"^\s*{name}:\s*(-?\d+)", result.stdout, re.M)
            if not match:
                return None
            fields[key] = int(match.group(1))
        return fields

    def property_text(self, window, name):
        result = self.run_tool("xprop", "-id", str(window), name)
        return result.stdout if result.returncode == 0 else ""

    def string_property(self, window, name):
        """The first string of a text property, or None when it is not set."""
        match = re.search(r'=\s*"((?:[^"\\]|\\.)*)"', self.property_text(window, name))
        return match.group(1) if match else None

    def wm_class(self, window):
        return re.findall(r'"((?:[^"\\]|\\.)*)"', self.property_text(window, "WM_CLASS"))

    def wm_pid(self, window):
        match = re.search(r"=\s*(\d+)", self.property_text(window, "_NET_WM_PID"))
        return int(match.group(1)) if match else None

    def min_size_hint(self, window):
        match = re.search(r"minimum size:\s*(\d+) by (\d+)", self.property_text(window, "WM_NORMAL_HINTS"))
        return (int(match.group(1)), int(match.group(2))) if match else None

    def pixels(self, window):
        """The window's content as (width, height, RGB bytes), or None when it cannot be captured."""
        geometry = self.geometry(window)
        if not geometry:
            return None
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"], env=self.environment(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        size = geometry["width"] * geometry["height"] * 3
        if result.returncode != 0 or len(result.stdout) != size:
            return None
        return geometry["width"], geometry["height"], result.stdout

    def capture_when(self, window, what, condition, timeout, interval=0.1):
        """Captures the window until condition(capture) holds; returns that capture."""
        def matching():
            capture = self.pixels(window)
            return capture if capture and condition(capture) else None
        return poll(what, matching, timeout, interval)

    def wait_for_page(self, window):
        """Waits until the shell page has shown its splash and the splash has faded out."""
        self.capture_when(window, "the splash", splash_shown, 60, interval=0.05)
        self.capture_when(window, "the splash to fade out", splash_gone, 30)

    def send_delete_window(self, window):
        """What a window manager sends when the user closes a window."""
        xlib = _xlib()
        display = xlib.XOpenDisplay(self.display.encode())
        check(display, f"cannot open display {self.display}")
        try:
            event = _XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.xclient.data[1] = 0  # CurrentTime
            check(xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)), "XSendEvent failed")
            xlib.XSync(display, 0)
        finally:
            xlib.XCloseDisplay(display)

    # --- the end ---

    def cleanup(self):
        me = os.getpid()
        deadline = time.monotonic() + 20
        # The engine forks helpers while it runs; sweep until nothing of ours is left.
        while True:
            left = descendants(me)
            for pid in left:
                if alive(pid):
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            _reap_all()
            if not descendants(me) or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)


def main(name, body):
    """Runs body(desktop) for the program named on the command line and turns the outcome into the test's
    exit status and report."""
    if len(sys.argv) != 2:
        raise SystemExit(f"usage: {sys.argv[0]} PATH_OF_THE_PROGRAM")
    try:
        with Desktop(name, sys.argv[1]) as desktop:
            body(desktop)
    except TestFailure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        sys.exit(1)
    except Exception:
        traceback.print_exc()
        sys.exit(1)
    print(f"PASS {name}")
