"""The X clipboard as other programs see it: what is offered (xclip), a copy made by
another client, and a watcher that reacts to every change at once, as a clipboard-history
tool does."""

import select
import subprocess
import threading
import time

from Xlib import X, display as xdisplay
from Xlib.ext import xfixes

HINT = "x-kde-passwordManagerHint"
STORING = "SAVE_TARGETS"


def _xclip(*args, data=None):
    # A request that reaches an owner just as it lets go of the clipboard is never
    # answered (GTK drops it), and xclip would wait for ever: callers poll again.
    return subprocess.run(["xclip", "-selection", "clipboard", *args], input=data,
                          capture_output=True, timeout=3)


def targets():
    """The targets the clipboard's owner offers; [] when the clipboard is empty."""
    result = _xclip("-o", "-t", "TARGETS")
    return result.stdout.decode().split() if result.returncode == 0 else []


def read(target="UTF8_STRING"):
    """The owner's data for `target`, or None when it offers none."""
    result = _xclip("-o", "-t", target)
    return result.stdout if result.returncode == 0 else None


def copy_as_another_client(text):
    """Copies `text` as another program would: xclip takes the clipboard and serves it from
    the background until someone else takes it."""
    # xclip stays in the background holding the clipboard: it must not hold the pipes.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)


class ClipboardWatcher:
    """Watches the CLIPBOARD selection through XFixes. On every new owner it asks that
    owner for its TARGETS right away, as a history tool does before it decides whether to
    keep an entry, and records what the first look found. `changes` holds (kind, owner,
    first_targets) for each change: kind is "set" (a new owner, or None for a clear),
    "window-destroyed" or "client-closed"."""

    def __init__(self):
        self._display = xdisplay.Display()
        self._display.xfixes_query_version()
        self._selection_event = self._display.query_extension("XFIXES").first_event + xfixes.XFixesSelectionNotify
        self._clipboard = self._display.intern_atom("CLIPBOARD")
        self._targets_atom = self._display.intern_atom("TARGETS")
        self._property = self._display.intern_atom("LV_WATCHER_TARGETS")
        self._window = self._display.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self._display.xfixes_select_selection_input(
            self._window, self._clipboard,
            xfixes.XFixesSetSelectionOwnerNotifyMask
            | xfixes.XFixesSelectionWindowDestroyNotifyMask
            | xfixes.XFixesSelectionClientCloseNotifyMask)
        self._display.flush()
        self._lock = threading.Lock()
        self._changes = []
        self._stopping = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._stopping = True
        self._thread.join(timeout=10)
        self._display.close()

    @property
    def changes(self):
        with self._lock:
            return list(self._changes)

    def _run(self):
        while not self._stopping:
            event = self._next_event(0.1)
            if event is None:
                continue
            kind = self._change_kind(event)
            if kind == "set":
                owner = event.owner.id or None
                self._record(("set", owner, self._first_look() if owner else None))
            elif kind:
                self._record((kind, None, None))

    def _change_kind(self, event):
        """The kind of a change of the clipboard's owner; None for other events. (The
        library builds its own classes for these events, so they are told by their codes.)"""
        if event.type != self._selection_event:
            return None
        return {xfixes.XFixesSetSelectionOwnerNotify: "set",
                xfixes.XFixesSelectionWindowDestroyNotify: "window-destroyed",
                xfixes.XFixesSelectionClientCloseNotify: "client-closed"}.get(event.sub_code)

    def _record(self, change):
        with self._lock:
            self._changes.append(change)

    def _next_event(self, timeout):
        if not self._display.pending_events():
            ready, _, _ = select.select([self._display.fileno()], [], [], timeout)
            if not ready and not self._display.pending_events():
                return None
        return self._display.next_event()

    def _first_look(self):
        """The new owner's TARGETS, asked for at once; None if it does not answer in 5 s."""
        self._window.convert_selection(self._clipboard, self._targets_atom, self._property,
                                       X.CurrentTime)
        self._display.flush()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            event = self._next_event(0.1)
            if event is None:
                continue
            if event.type == X.SelectionNotify:
                if event.property == X.NONE:
                    return None
                reply = self._window.get_full_property(self._property, X.AnyPropertyType)
                if reply is None:
                    return None
                return [self._display.get_atom_name(a) for a in reply.value]
            kind = self._change_kind(event)
            if kind:
                # A change while the first look waits: recorded in order, the look goes on.
                self._record((kind, event.owner.id or None if kind == "set" else None, "not looked at"))
        return None
