#!/usr/bin/python3
"""Another program to drag from, for the desktop tests: a small GTK window at a given place whose whole area
starts a real X11 (XDND) drag, of the files named on the command line as a text/uri-list, or of a plain text
with --text. Prints "ready" once the window is on the screen, and "drag-end" after each drag.

Debian's python3 with python3-gi and gir1.2-gtk-3.0."""

import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--x", type=int, default=10)
    parser.add_argument("--y", type=int, default=10)
    parser.add_argument("--width", type=int, default=200)
    parser.add_argument("--height", type=int, default=60)
    parser.add_argument("--text", help="drag this text instead of files")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if not args.files and args.text is None:
        parser.error("name files to drag, or a --text")

    window = Gtk.Window(title="drag source")
    window.set_default_size(args.width, args.height)
    window.move(args.x, args.y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag from here"))
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    if args.text is not None:
        area.drag_source_add_text_targets()
        area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_text(args.text, -1))
    else:
        uris = [GLib.filename_to_uri(path, None) for path in args.files]
        area.drag_source_add_uri_targets()
        area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    area.connect("drag-end", lambda *_: print("drag-end", flush=True))
    window.add(area)
    window.connect("destroy", Gtk.main_quit)

    def shown(*_):
        # Let the X server place the window before anyone aims at it.
        GLib.timeout_add(100, lambda: print("ready", flush=True) and False)
        return False
    window.connect("map-event", shown)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
