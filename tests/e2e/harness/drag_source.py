"""A small GTK 3 program that offers a drag, as a file manager or an editor does:

    drag_source.py uris URI...   offers text/uri-list (files dragged from a file manager)
    drag_source.py text TEXT     offers text/plain only

It shows a 200x100 window at the screen's top left corner, prints "ready" once the
window is on screen, and ends when the drag ends. A test drives it with real pointer
input (xdotool), so the drop goes through the X server's XDND protocol."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

URI_LIST, TEXT = 1, 2
SIZE = (200, 100)


def main(kind, values):
    window = Gtk.Window(title="lockvale drag source")
    window.set_default_size(*SIZE)
    window.move(0, 0)
    source = Gtk.EventBox()
    source.add(Gtk.Label(label="drag me"))
    window.add(source)

    if kind == "uris":
        targets = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST)]
    else:
        targets = [Gtk.TargetEntry.new("text/plain", 0, TEXT)]
    source.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)

    def data_get(_widget, _context, selection, info, _time):
        if info == URI_LIST:
            selection.set_uris(values)
        else:
            selection.set_text(values[0], -1)

    def drag_end(*_args):
        print("drag-end", flush=True)
        GLib.timeout_add(200, Gtk.main_quit)

    source.connect("drag-data-get", data_get)
    source.connect("drag-end", drag_end)
    window.connect("destroy", Gtk.main_quit)

    def announce(*_args):
        print("ready", flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.timeout_add(300, announce) and False)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
