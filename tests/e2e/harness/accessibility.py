"""The accessibility bus as a screen reader sees it (AT-SPI over D-Bus, with Gio only).

The sandbox switches the bridge off (NO_AT_BRIDGE=1); a program started without it asks
the session bus for org.a11y.Bus, which D-Bus activation starts (at-spi-bus-launcher, with
its own bus and registry). Every application then appears as a child of the registry's
root, and its accessible Name is what a screen reader announces for it."""

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .waiting import wait_until  # noqa: E402

REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"
CALL_TIMEOUT_MS = 10000


def environment_with_bridge(env):
    """env with the accessibility bridge on."""
    return {k: v for k, v in env.items() if k != "NO_AT_BRIDGE"}


class AccessibilityBus:
    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = self._call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                             "GetAddress", None, "(s)")[0]
        self._bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def close(self):
        self._bus.close_sync(None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @staticmethod
    def _call(connection, name, path, interface, method, args, reply_type):
        return connection.call_sync(name, path, interface, method, args,
                                    GLib.VariantType(reply_type), Gio.DBusCallFlags.NONE,
                                    CALL_TIMEOUT_MS, None).unpack()

    def applications(self):
        """(bus name, object path) of every application the registry knows."""
        return self._call(self._bus, REGISTRY, ROOT, ACCESSIBLE, "GetChildren", None,
                          "(a(so))")[0]

    def process_id(self, bus_name):
        return self._call(self._bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                          GLib.Variant("(s)", (bus_name,)), "(u)")[0]

    def name(self, bus_name, path):
        return self._call(self._bus, bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (ACCESSIBLE, "Name")), "(v)")[0]

    def application_name_of(self, pid, timeout=30):
        """The accessible name of the application that process pid registered."""
        def probe():
            for bus_name, path in self.applications():
                if self.process_id(bus_name) == pid:
                    return (self.name(bus_name, path),)
            return None
        return wait_until(probe, timeout, what=f"process {pid} on the accessibility bus")[0]
