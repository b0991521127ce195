"""Looking at the program's windows from the X server's side (python3-xlib).

With no window manager on the Xvfb screen, a top-level window is a direct child of the
root window, its geometry is exactly what the program asked for, and a close request is
the WM_DELETE_WINDOW client message that a window manager would send. With a window
manager (harness.desktops.WindowManager) the window sits in the manager's frame, and the
requests that a task bar or pager makes go to the root window (the EWMH messages below)."""

import os
import subprocess
from dataclasses import dataclass

from Xlib import X, Xatom, display, error, protocol

from .waiting import wait_until


@dataclass(frozen=True)
class Geometry:
    x: int  # position of the window's content on the root window
    y: int
    width: int
    height: int


class XWindow:
    def __init__(self, connection, window):
        self._d = connection
        self.window = window
        self.id = window.id

    def _atom(self, name):
        return self._d.intern_atom(name)

    def _property(self, name, kind):
        reply = self.window.get_full_property(self._atom(name), kind)
        return reply.value if reply is not None else None

    def title(self):
        """_NET_WM_NAME (UTF-8), the title a desktop shows."""
        value = self._property("_NET_WM_NAME", self._atom("UTF8_STRING"))
        if value is None:
            return None
        return value.decode("utf-8") if isinstance(value, bytes) else value

    def pid(self):
        value = self._property("_NET_WM_PID", Xatom.CARDINAL)
        return int(value[0]) if value is not None and len(value) else None

    def wm_class(self):
        return self.window.get_wm_class()

    def protocols(self):
        value = self._property("WM_PROTOCOLS", Xatom.ATOM)
        return [self._d.get_atom_name(a) for a in (value if value is not None else [])]

    def property_names(self):
        """Names of every property set on the window."""
        return [self._d.get_atom_name(a) for a in self.window.list_properties()]

    def is_viewable(self):
        return self.window.get_attributes().map_state == X.IsViewable

    def is_mapped(self):
        return self.window.get_attributes().map_state != X.IsUnmapped

    def geometry(self):
        g = self.window.get_geometry()
        origin = self._d.screen().root.translate_coords(self.window, 0, 0)
        return Geometry(x=origin.x, y=origin.y, width=g.width, height=g.height)

    def icon_sizes(self):
        """(width, height) of each image in _NET_WM_ICON."""
        value = self._property("_NET_WM_ICON", Xatom.CARDINAL)
        sizes, values, i = [], list(value if value is not None else []), 0
        while i + 1 < len(values):
            w, h = values[i], values[i + 1]
            sizes.append((w, h))
            i += 2 + w * h
        return sizes

    def wm_state(self):
        """ICCCM WM_STATE as a window manager keeps it: "normal", "iconic", "withdrawn", or
        None while no window manager has managed the window."""
        atom = self._atom("WM_STATE")
        reply = self.window.get_full_property(atom, atom)
        if reply is None or not len(reply.value):
            return None
        return {0: "withdrawn", 1: "normal", 3: "iconic"}.get(int(reply.value[0]),
                                                             str(reply.value[0]))

    def net_wm_state(self):
        """The _NET_WM_STATE atoms (without the prefix), e.g. {"HIDDEN", "MAXIMIZED_VERT"}."""
        value = self._property("_NET_WM_STATE", Xatom.ATOM)
        names = [self._d.get_atom_name(a) for a in (value if value is not None else [])]
        return {n.removeprefix("_NET_WM_STATE_") for n in names}

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's frame, or None without one."""
        value = self._property("_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(int(v) for v in value) if value is not None and len(value) == 4 else None

    def request_close(self):
        """Sends WM_DELETE_WINDOW, as a window manager does when the user closes a window."""
        message = protocol.event.ClientMessage(
            window=self.window, client_type=self._atom("WM_PROTOCOLS"),
            data=(32, [self._atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        self.window.send_event(message, event_mask=X.NoEventMask)
        self._d.flush()


class XScreen:
    """One connection to the sandbox's X display."""

    def __init__(self, name=None):
        self._d = display.Display(name or os.environ["DISPLAY"])
        self.root = self._d.screen().root

    def close(self):
        self._d.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def size(self):
        s = self._d.screen()
        return s.width_in_pixels, s.height_in_pixels

    def active_window_id(self):
        """_NET_ACTIVE_WINDOW on the root: the client window the window manager focused."""
        reply = self.root.get_full_property(self._d.intern_atom("_NET_ACTIVE_WINDOW"),
                                            Xatom.WINDOW)
        return int(reply.value[0]) if reply is not None and len(reply.value) else None

    def client_stacking(self):
        """_NET_CLIENT_LIST_STACKING: the managed client windows from bottom to top."""
        reply = self.root.get_full_property(
            self._d.intern_atom("_NET_CLIENT_LIST_STACKING"), Xatom.WINDOW)
        return [int(v) for v in reply.value] if reply is not None else []

    def window_manager_name(self):
        """The _NET_WM_NAME of the EWMH window manager's check window, or None."""
        reply = self.root.get_full_property(
            self._d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        if reply is None or not len(reply.value):
            return None
        check = self._d.create_resource_object("window", int(reply.value[0]))
        try:
            return XWindow(self._d, check).title()
        except error.XError:
            return None

    def _message_to_root(self, xwindow, kind, values):
        message = protocol.event.ClientMessage(
            window=xwindow.window, client_type=self._d.intern_atom(kind),
            data=(32, (list(values) + [0] * 5)[:5]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask
                             | X.SubstructureNotifyMask)
        self._d.flush()

    def request_minimise(self, xwindow):
        """Asks the window manager to iconify the window (ICCCM WM_CHANGE_STATE), as a
        minimise button or a task bar does."""
        self._message_to_root(xwindow, "WM_CHANGE_STATE", [3])  # 3: IconicState

    def request_resize(self, xwindow, width, height):
        """_NET_MOVERESIZE_WINDOW with a new width and height only, as a pager asks for it
        (source 2): the window manager resizes the window as if the user had dragged it."""
        flags = (1 << 10) | (1 << 11) | (2 << 12)  # width and height given; from a pager
        self._message_to_root(xwindow, "_NET_MOVERESIZE_WINDOW", [flags, 0, 0, width, height])

    def request_maximised(self, xwindow, maximised=True):
        """_NET_WM_STATE add (1) or remove (0) of both maximised states, as the title bar's
        maximise button makes the window manager do."""
        atoms = [self._d.intern_atom(f"_NET_WM_STATE_MAXIMIZED_{axis}") for axis in ("VERT", "HORZ")]
        self._message_to_root(xwindow, "_NET_WM_STATE", [1 if maximised else 0, *atoms, 2])

    def work_area(self):
        """The first desktop's _NET_WORKAREA (x, y, width, height), or the whole screen."""
        reply = self.root.get_full_property(self._d.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL)
        if reply is None or len(reply.value) < 4:
            return (0, 0, *self.size())
        return tuple(int(v) for v in reply.value[:4])

    def request_close_through_manager(self, xwindow):
        """_NET_CLOSE_WINDOW, a task bar's close: the window manager then sends the window
        WM_DELETE_WINDOW itself. Source 2 is a pager or task bar."""
        self._message_to_root(xwindow, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def _all_windows(self):
        pending, found = [self.root], []
        while pending:
            w = pending.pop()
            try:
                children = w.query_tree().children
            except error.BadWindow:
                continue
            found.extend(children)
            pending.extend(children)
        return found

    def windows_of(self, pid):
        """All windows whose _NET_WM_PID is pid (GTK also makes hidden helper windows)."""
        found = []
        for w in self._all_windows():
            xw = XWindow(self._d, w)
            try:
                if xw.pid() == pid:
                    found.append(xw)
            except error.XError:
                continue
        return found

    def titled_windows_of(self, pid):
        found = []
        for xw in self.windows_of(pid):
            try:
                if xw.title():
                    found.append(xw)
            except error.XError:
                continue
        return found

    def wait_for_window(self, pid, title=None, viewable=True, timeout=30):
        """The program's titled top-level window (with that title, if given)."""
        def probe():
            for xw in self.titled_windows_of(pid):
                if (title is None or xw.title() == title) and (not viewable or xw.is_viewable()):
                    return xw
            return None
        return wait_until(probe, timeout, what=f"a window of pid {pid} titled {title!r}")


def screenshot(path, display_name=None):
    """Saves the whole screen as PNG (ImageMagick's import)."""
    env = dict(os.environ)
    if display_name:
        env["DISPLAY"] = display_name
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return path
