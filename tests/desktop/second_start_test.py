#!/usr/bin/env python3
"""A second start on the same profile shows the till: the running program's window comes above a window that
covered it and gets the focus, and the second start ends with status 0 and one line on stderr. A profile folder
that cannot be used is said to be that, with the system's reason, not taken for a running program."""

import ctypes
import os

from harness import _xlib, check, poll, main

BROUGHT_FORWARD = "Palumeno is already running; its window is brought to the front."
ALREADY_RUNNING = "already running"
PROFILE = "com.palumeno.pos"


class Screen:
    """A connection of the test's own to the X server: a window to cover the program's with, and what the server
    says of stacking and focus."""

    def __init__(self, display):
        self.x = _xlib()
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        self.x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        check(self.display, f"cannot open the display {display}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def cover(self):
        """A window over the whole screen, above every other and with the focus."""
        window = self.x.XCreateSimpleWindow(self.display, self.root, 0, 0, 4000, 3000, 0, 0, 0)
        self.x.XMapRaised(self.display, window)
        self.x.XSync(self.display, 0)
        self.x.XSetInputFocus(self.display, window, 2, 0)
        self.x.XSync(self.display, 0)
        return window

    def stacking(self):
        """The root's children, lowest first."""
        root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        children = ctypes.POINTER(ctypes.c_ulong)()
        self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count))
        order = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return order

    def focus(self):
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value


def test_unusable_profiles(desktop):
    blocker = os.path.join(desktop.tmp, "a-file")
    with open(blocker, "w") as f:
        f.write("in the way")
    cases = [(os.path.join(blocker, "data"), "Not a directory")]
    # The superuser writes into read-only folders all the same.
    if os.geteuid() != 0:
        read_only = os.path.join(desktop.tmp, "read-only")
        os.makedirs(os.path.join(read_only, PROFILE))
        os.chmod(os.path.join(read_only, PROFILE), 0o500)
        cases.append((read_only, "Permission denied"))
    for data_home, reason in cases:
        program = desktop.start(data_home=data_home)
        status = program.wait(60)
        expected = f"Palumeno cannot use its profile folder {os.path.join(data_home, PROFILE)}: {reason}"
        check(status == 1, f"{data_home}: {program.describe()}")
        check(program.stderr_lines() == [expected], f"{data_home}: expected {expected!r}; {program.describe()}")


def test(desktop):
    test_unusable_profiles(desktop)

    first = desktop.start()
    window = desktop.wait_for_main_window(first)
    first_engine = first.engine_pid()
    screen = Screen(desktop.display)

    for start in (1, 2):
        cover = screen.cover()
        poll("the cover to get the focus", lambda: screen.focus() == cover, 10)
        check(screen.stacking().index(cover) > screen.stacking().index(window), "the cover is not above the till")

        second = desktop.start()
        status = second.wait(60, "the second start to end")
        check(status == 0, f"start {start + 1}: {second.describe()}")
        check(second.stderr_lines() == [BROUGHT_FORWARD], f"start {start + 1}: {second.describe()}")
        poll("the till's window to come above the cover", lambda: screen.stacking()[-1] == window, 10,
             last_seen=lambda: f"stacking {screen.stacking()}, window {window}, cover {cover}")
        poll("the till's window to get the focus", lambda: screen.focus() == window, 10,
             last_seen=lambda: f"focus on {screen.focus()}, window {window}")

    check(first.running(), "the first program ended; " + first.describe())
    check(first.engine_pid() == first_engine, "the first program's engine changed")
    check(ALREADY_RUNNING not in first.stderr(), first.describe())
    # An engine started on the same profile would have handed a second window to the running one.
    windows = desktop.search("--class", "^palumeno$")
    check(len(windows) == 1, f"{len(windows)} windows of class palumeno are shown")


if __name__ == "__main__":
    main("second-start", test)
