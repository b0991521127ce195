"""Stand-ins for the desktop session's services, on private buses.

`SystemBus` runs a dbus-daemon of the system type with its own configuration (the
sandbox has no system bus; the program finds this one through DBUS_SYSTEM_BUS_ADDRESS).
`FakeLogind` owns org.freedesktop.login1 there: a Manager with Inhibit (it hands out the
write end of a pipe and notices when the holder closes it), GetSessionByPID and
GetSession, and the PrepareForSleep signal; a Session object with the Lock and Unlock
signals. `FakeScreensaver` owns org.freedesktop.ScreenSaver and org.gnome.ScreenSaver on
the session bus and emits their ActiveChanged. Each serves its bus on a thread with its
own GLib main loop, so pytest calls them directly:

    with SystemBus(tmp_path) as bus, FakeLogind(bus.address) as logind:
        logind.prepare_for_sleep(True)
"""

import os
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass, field

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .waiting import wait_until  # noqa: E402

CALL_TIMEOUT_MS = 10000

LOGIND_NAME = "org.freedesktop.login1"
LOGIND_PATH = "/org/freedesktop/login1"
SESSION_PATH = "/org/freedesktop/login1/session/_31"

LOGIND_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg name="what" type="s" direction="in"/><arg name="who" type="s" direction="in"/>
      <arg name="why" type="s" direction="in"/><arg name="mode" type="s" direction="in"/>
      <arg name="fd" type="h" direction="out"/>
    </method>
    <method name="GetSessionByPID">
      <arg name="pid" type="u" direction="in"/><arg name="session" type="o" direction="out"/>
    </method>
    <method name="GetSession">
      <arg name="id" type="s" direction="in"/><arg name="session" type="o" direction="out"/>
    </method>
    <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <signal name="Lock"/>
    <signal name="Unlock"/>
  </interface>
</node>
"""

SCREENSAVERS = ("org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver")
SCREENSAVER_PATHS = {"org.freedesktop.ScreenSaver": "/org/freedesktop/ScreenSaver",
                     "org.gnome.ScreenSaver": "/org/gnome/ScreenSaver"}

SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
"""


class SystemBus:
    """A private bus of the system type; `.address` is for DBUS_SYSTEM_BUS_ADDRESS."""

    def __init__(self, directory):
        self.directory = directory
        self.address = None
        self.process = None

    def __enter__(self):
        self.directory.mkdir(parents=True, exist_ok=True)
        config = self.directory / "system-bus.conf"
        # A test's own directory is too deep for a socket path (108 bytes).
        socket_dir = tempfile.mkdtemp(prefix="sysbus.", dir=os.environ.get("LV_SANDBOX_DIR"))
        config.write_text(SYSTEM_BUS_CONFIG.format(socket=os.path.join(socket_dir, "socket")))
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
             f"--print-address={write_end}"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(self.directory / "system-bus.log", "w"))
        os.close(write_end)
        with os.fdopen(read_end) as address:
            self.address = address.readline().strip()
        if not self.address:
            raise RuntimeError("the private system bus did not start")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


class _BusService:
    """A service on one bus, served from a thread of its own."""

    def __init__(self, bus_address, thread_name):
        self.bus_address = bus_address
        self._thread_name = thread_name
        self._changed = threading.Condition()
        self._loop = None
        self._thread = None
        self._startup_error = None
        self.connection = None

    def __enter__(self):
        ready = threading.Event()
        self._thread = threading.Thread(target=self._serve, args=(ready,), daemon=True,
                                        name=self._thread_name)
        self._thread.start()
        if not ready.wait(10) or self._startup_error:
            raise RuntimeError(f"{self._thread_name} did not start: {self._startup_error}")
        return self

    def __exit__(self, *exc):
        if self._loop is not None:
            self._loop.get_context().invoke_full(GLib.PRIORITY_DEFAULT, self._quit)
            self._thread.join(10)

    def _quit(self):
        self._loop.quit()
        return False

    def _serve(self, ready):
        context = GLib.MainContext.new()
        context.push_thread_default()
        try:
            self._loop = GLib.MainLoop.new(context, False)
            self.connection = Gio.DBusConnection.new_for_address_sync(
                self.bus_address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self._export()
        except Exception as error:  # reported by __enter__
            self._startup_error = error
            ready.set()
            context.pop_thread_default()
            return
        ready.set()
        self._loop.run()
        self.connection.close_sync(None)
        context.pop_thread_default()

    def _own(self, name):
        reply = self.connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
            Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        if reply.unpack()[0] != 1:
            raise RuntimeError(f"{name} is owned by someone else")

    def _on_thread(self, work):
        """Runs work() on the service's thread and waits for it."""
        done = threading.Event()

        def run():
            work()
            done.set()
            return False
        self._loop.get_context().invoke_full(GLib.PRIORITY_DEFAULT, run)
        if not done.wait(10):
            raise RuntimeError(f"{self._thread_name} did not run the request")

    def _emit(self, path, interface, signal, args=None):
        self._on_thread(lambda: self.connection.emit_signal(None, path, interface, signal, args))


@dataclass
class Inhibitor:
    """One Inhibit call: its arguments, and when its holder closed the descriptor."""
    what: str
    who: str
    why: str
    mode: str
    taken: float = field(default_factory=time.time)
    closed: float = None  # time.time() when the holder let it go


class FakeLogind(_BusService):
    def __init__(self, bus_address):
        super().__init__(bus_address, "fake-logind")
        self._inhibitors = []
        self.session_queries = []  # the pids GetSessionByPID was asked about

    def _export(self):
        info = Gio.DBusNodeInfo.new_for_xml(LOGIND_XML)
        self.connection.register_object(LOGIND_PATH, info.interfaces[0], self._on_call, None, None)
        self.connection.register_object(SESSION_PATH, info.interfaces[1], self._on_call, None, None)
        self._own(LOGIND_NAME)

    def _on_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "Inhibit":
            self._inhibit(params.unpack(), invocation)
        elif method == "GetSessionByPID":
            with self._changed:
                self.session_queries.append(params.unpack()[0])
            invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))
        elif method == "GetSession":
            invocation.return_value(GLib.Variant("(o)", (SESSION_PATH,)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _inhibit(self, args, invocation):
        read_end, write_end = os.pipe()
        inhibitor = Inhibitor(*args)
        with self._changed:
            self._inhibitors.append(inhibitor)
        # The holder's descriptor is the write end: once every copy of it is closed, the
        # read end sees the end of the pipe, as logind sees its FIFO.
        fds = Gio.UnixFDList.new_from_array([write_end])
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)

        def watch_until_closed():
            # Nothing is ever written: the read returns only at the end of the pipe.
            while os.read(read_end, 64):
                pass
            os.close(read_end)
            with self._changed:
                inhibitor.closed = time.time()
                self._changed.notify_all()
        threading.Thread(target=watch_until_closed, daemon=True, name="inhibitor").start()

    # -- what the tests do and ask --------------------------------------------------

    def inhibitors(self):
        with self._changed:
            return list(self._inhibitors)

    def held(self):
        return [i for i in self.inhibitors() if i.closed is None]

    def wait_for_inhibitors(self, count, timeout=20):
        return wait_until(lambda: len(self.inhibitors()) >= count and self.inhibitors(), timeout,
                          what=f"{count} Inhibit call(s)")

    def wait_until_released(self, inhibitor, timeout=20):
        wait_until(lambda: inhibitor.closed is not None, timeout,
                   what="the inhibitor's descriptor to be closed")
        return inhibitor.closed

    def prepare_for_sleep(self, sleeping):
        self._emit(LOGIND_PATH, "org.freedesktop.login1.Manager", "PrepareForSleep",
                   GLib.Variant("(b)", (sleeping,)))

    def lock(self):
        self._emit(SESSION_PATH, "org.freedesktop.login1.Session", "Lock")

    def unlock(self):
        self._emit(SESSION_PATH, "org.freedesktop.login1.Session", "Unlock")


class FakeScreensaver(_BusService):
    def __init__(self, bus_address=None):
        super().__init__(bus_address or os.environ["DBUS_SESSION_BUS_ADDRESS"], "fake-screensaver")

    def _export(self):
        for name in SCREENSAVERS:
            self._own(name)

    def active_changed(self, name, active):
        self._emit(SCREENSAVER_PATHS[name], name, "ActiveChanged", GLib.Variant("(b)", (active,)))
