"""A StatusNotifierWatcher for the tests: the indicator host that a desktop panel would be.

It owns org.kde.StatusNotifierWatcher on the session bus, accepts item registrations
(an object path, paired with the caller's unique name), records every signal that items
send (NewStatus among them) and notices items whose owner leaves the bus. It reads an
item's properties and its menu (com.canonical.dbusmenu) and clicks menu entries by label.

The bus work runs on a thread with its own GLib main loop, so pytest can use it directly:

    with TrayHost() as host:
        item = host.wait_for_item()
        host.click(item, "Quit")
"""

import os
import threading
import time
from dataclasses import dataclass, field

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .waiting import wait_until  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 10000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


@dataclass(frozen=True)
class TrayItem:
    sender: str  # the unique bus name of the process that registered the item
    path: str

    @property
    def service(self):
        return self.sender + self.path


@dataclass
class ItemSignal:
    item: TrayItem
    name: str
    args: tuple
    when: float = field(default_factory=time.monotonic)


@dataclass
class MenuEntry:
    id: int
    properties: dict
    children: list

    @property
    def label(self):
        """The label as shown: mnemonic underscores removed ("__" stands for "_")."""
        raw = self.properties.get("label", "")
        return raw.replace("__", "\0").replace("_", "").replace("\0", "_")

    @property
    def visible(self):
        return self.properties.get("visible", True)

    @property
    def enabled(self):
        return self.properties.get("enabled", True)

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()


def _menu_entry(layout):
    entry_id, properties, children = layout
    return MenuEntry(entry_id, dict(properties), [_menu_entry(c) for c in children])


class TrayHost:
    def __init__(self, bus_address=None):
        self.bus_address = bus_address or os.environ["DBUS_SESSION_BUS_ADDRESS"]
        self._changed = threading.Condition()
        self._registered = []  # TrayItem in order of registration (repeats kept)
        self._gone = set()  # unique names that left the bus
        self._signals = []  # ItemSignal
        self._thread = None
        self._loop = None
        self._connection = None
        self._startup_error = None

    # -- life of the host -------------------------------------------------------------

    def start(self, timeout=10):
        ready = threading.Event()
        self._thread = threading.Thread(target=self._serve, args=(ready,), daemon=True,
                                        name="tray-host")
        self._thread.start()
        if not ready.wait(timeout):
            raise RuntimeError("the tray host did not start")
        if self._startup_error:
            raise RuntimeError(f"the tray host did not start: {self._startup_error}")
        return self

    def stop(self):
        if self._loop is not None:
            self._loop.get_context().invoke_full(GLib.PRIORITY_DEFAULT, self._quit)
            self._thread.join(10)

    def _quit(self):
        self._loop.quit()
        return False

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _serve(self, ready):
        context = GLib.MainContext.new()
        context.push_thread_default()
        try:
            self._loop = GLib.MainLoop.new(context, False)
            self._connection = Gio.DBusConnection.new_for_address_sync(
                self.bus_address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self._export_watcher()
            self._subscribe()
            self._own_name()
        except Exception as error:  # reported by start()
            self._startup_error = error
            ready.set()
            context.pop_thread_default()
            return
        ready.set()
        self._loop.run()
        self._connection.close_sync(None)
        context.pop_thread_default()

    def _export_watcher(self):
        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self._connection.register_object(WATCHER_PATH, interface, self._on_watcher_call,
                                         self._on_watcher_property, None)

    def _subscribe(self):
        self._connection.signal_subscribe(None, ITEM_INTERFACE, None, None, None,
                                          Gio.DBusSignalFlags.NONE, self._on_item_signal)
        self._connection.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus",
                                          "NameOwnerChanged", "/org/freedesktop/DBus", None,
                                          Gio.DBusSignalFlags.NONE, self._on_owner_changed)

    def _own_name(self):
        reply = self._connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", GLib.Variant("(su)", (WATCHER_NAME, 4)),  # 4: do not queue
            GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        if reply.unpack()[0] != 1:  # 1: primary owner
            raise RuntimeError(f"{WATCHER_NAME} is owned by someone else")

    # -- the watcher's side, on the host thread ---------------------------------------

    def _on_watcher_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # An item registers its object path (the sender is its bus name) or, with
            # other libraries, a bus name whose item sits at the well-known path.
            item = (TrayItem(sender, service) if service.startswith("/")
                    else TrayItem(service, "/StatusNotifierItem"))
            with self._changed:
                self._registered.append(item)
                self._changed.notify_all()
            invocation.return_value(None)
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME,
                                   "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (item.service,)))
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _on_watcher_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [i.service for i in self.items()])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def _on_item_signal(self, connection, sender, path, interface, name, params):
        with self._changed:
            self._signals.append(ItemSignal(TrayItem(sender, path), name, params.unpack()))
            self._changed.notify_all()

    def _on_owner_changed(self, connection, sender, path, interface, name, params):
        bus_name, _old, new = params.unpack()
        if bus_name.startswith(":") and not new:
            with self._changed:
                self._gone.add(bus_name)
                self._changed.notify_all()

    # -- what the tests ask -------------------------------------------------------------

    def items(self):
        """Registered items whose owner is still on the bus, each once, oldest first."""
        with self._changed:
            seen, live = set(), []
            for item in self._registered:
                if item not in seen and item.sender not in self._gone:
                    seen.add(item)
                    live.append(item)
            return live

    def registrations(self):
        with self._changed:
            return list(self._registered)

    def has_left(self, item):
        with self._changed:
            return item.sender in self._gone

    def signals(self, item=None, name=None):
        with self._changed:
            return [s for s in self._signals
                    if (item is None or s.item.sender == item.sender)
                    and (name is None or s.name == name)]

    def statuses(self, item):
        """The statuses that NewStatus announced for the item, in order."""
        return [s.args[0] for s in self.signals(item, "NewStatus")]

    def wait_for_item(self, sender=None, timeout=30, exclude=()):
        """The first live item (of that sender, if given) not in exclude."""
        return wait_until(
            lambda: next((i for i in self.items()
                          if (sender is None or i.sender == sender) and i not in exclude), None),
            timeout, what="a tray item to register")

    def wait_until_gone(self, item, timeout=30):
        wait_until(lambda: self.has_left(item), timeout, what=f"{item.sender} to leave the bus")

    def _call(self, item, interface, method, args, reply_type):
        reply = self._connection.call_sync(
            item.sender, item.path, interface, method, args,
            GLib.VariantType(reply_type) if reply_type else None,
            Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return reply.unpack() if reply is not None else None

    def properties(self, item):
        """Every org.kde.StatusNotifierItem property of the item, unpacked."""
        return self._call(item, "org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")[0]

    def process_id(self, item):
        """The pid of the process that owns the item's bus name."""
        reply = self._connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", GLib.Variant("(s)", (item.sender,)),
            GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return reply.unpack()[0]

    def menu(self, item):
        """The item's menu as a tree of MenuEntry (the root has id 0)."""
        menu_path = self.properties(item)["Menu"]
        _revision, layout = self._call(TrayItem(item.sender, menu_path), MENU_INTERFACE,
                                       "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                                       "(u(ia{sv}av))")
        return _menu_entry(layout)

    def menu_labels(self, item):
        """Labels of the visible entries directly in the menu, in order."""
        return [e.label for e in self.menu(item).children if e.visible]

    def click(self, item, label):
        """Clicks the menu entry with that label, as a panel does."""
        root = self.menu(item)
        entry = next((e for e in root.walk() if e.id != 0 and e.label == label), None)
        if entry is None:
            raise LookupError(f"no menu entry {label!r}; have {[e.label for e in root.walk()]}")
        menu_path = self.properties(item)["Menu"]
        self._call(TrayItem(item.sender, menu_path), MENU_INTERFACE, "Event",
                   GLib.Variant("(isvu)", (entry.id, "clicked", GLib.Variant("s", ""),
                                           int(time.time()))), None)
        return entry
