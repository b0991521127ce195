#!/usr/bin/python3
"""Saves a picture of an X window as PNG, read through GDK (no image tools needed):

    window_shot.py [--until-painted SECONDS] WINDOW OUT.png

WINDOW is an X window id (decimal or 0x...) or "root" for the whole screen.
With --until-painted it shoots again every tenth of a second until the picture
has more than 16 colours, since a window whose page is not painted yet is one
flat colour, and fails when that has not happened in SECONDS. Prints the number
of colours of the last picture; exits 1 if the window cannot be read or was not
painted in time.
"""

import argparse
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

FLAT_COLOURS = 16


def open_window(display, name):
    if name == "root":
        return display.get_default_screen().get_root_window()
    try:
        return GdkX11.X11Window.foreign_new_for_display(display, int(name, 0))
    except TypeError:  # the binding's answer to a window that does not exist
        return None


def shoot(window):
    """The window's pixels, or None while it cannot be read (not mapped yet)."""
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, window.get_width(), window.get_height())
    if pixbuf is None:
        return None
    # Four bytes per pixel and rows without padding, so each pixel is one 32-bit word.
    return pixbuf if pixbuf.get_has_alpha() else pixbuf.add_alpha(False, 0, 0, 0)


def colours(pixbuf):
    return len(set(memoryview(pixbuf.get_pixels()).cast("I")))


def painted(pixbuf):
    return pixbuf is not None and colours(pixbuf) > FLAT_COLOURS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--until-painted", type=float, metavar="SECONDS")
    parser.add_argument("window")
    parser.add_argument("out")
    args = parser.parse_args()

    Gdk.set_allowed_backends("x11")
    ok, _ = Gdk.init_check(sys.argv[:1])
    display = Gdk.Display.get_default() if ok else None
    if display is None:
        sys.exit("window_shot.py: cannot open the X display")
    window = open_window(display, args.window)
    if window is None:
        sys.exit(f"window_shot.py: no window {args.window}")

    pixbuf = shoot(window)
    if args.until_painted is not None:
        deadline = time.monotonic() + args.until_painted
        while not painted(pixbuf) and time.monotonic() < deadline:
            time.sleep(0.1)
            pixbuf = shoot(window)
    if pixbuf is None:
        sys.exit(f"window_shot.py: cannot read window {args.window}")
    pixbuf.savev(args.out, "png", [], [])
    print(colours(pixbuf))
    if args.until_painted is not None and not painted(pixbuf):
        sys.exit(1)


if __name__ == "__main__":
    main()
