"""The desktop session's lock and sleep reach a registered vault page as application
events, from a fake logind on a private system bus and fake screensavers on the session
bus; while a page waits for "suspending" the program holds a delay inhibitor for sleep."""

import os
import time

import gi
import pytest

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness.bridge import invoke
from harness.driver import program_environment
from harness.login_session import FakeLogind, FakeScreensaver, SystemBus
from harness.waiting import wait_until

EVENTS = ("session-locked", "session-unlocked", "suspending", "resumed")

# Listens for the application events and registers for them; each arrival is recorded with
# the page's clock (milliseconds since the epoch, after the listener's work). A
# "suspending" listener works window.lvSuspendWorkMs first, as a vault that locks would.
_REGISTER = """
const done = arguments[arguments.length - 1];
const names = arguments[0];
window.lvSessionEvents = [];
window.lvSuspendWorkMs = 0;
(async () => {
  const ids = {};
  for (const name of names) {
    await window.__lockvale.listen("app:" + name, e => {
      if (name === "suspending") {
        const end = Date.now() + window.lvSuspendWorkMs;
        while (Date.now() < end) {}
      }
      window.lvSessionEvents.push({event: e.event, at: Date.now()});
    });
    ids[name] = await window.__lockvale.invoke("app/register_listener", {event: name});
  }
  return ids;
})().then(ids => done({ok: true, ids}), error => done({ok: false, error: String(error)}));
"""


def register(driver, names=EVENTS):
    result = driver.execute_async_script(_REGISTER, list(names))
    assert result["ok"], result
    return result["ids"]


def received(driver):
    return driver.execute_script("return window.lvSessionEvents || []")


def names_received(driver):
    return [e["event"] for e in received(driver)]


def emit_until_received(driver, emit, expected, timeout=20):
    """Emits a signal until the page has received `expected` (a list of event names).

    The program subscribes to its sources while it starts, so the first signal may come
    before it listens; the program passes each change on once, so emitting again must
    never add an event."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        emit()
        try:
            wait_until(lambda: names_received(driver) == expected, 1.5)
            return
        except AssertionError:
            continue
    assert names_received(driver) == expected


@pytest.fixture
def system_bus(tmp_path):
    with SystemBus(tmp_path / "system-bus") as bus:
        yield bus


@pytest.fixture
def logind(system_bus):
    with FakeLogind(system_bus.address) as fake:
        yield fake


@pytest.fixture
def screensaver():
    with FakeScreensaver() as fake:
        yield fake


@pytest.fixture
def session_env(app_home, stub_launchers, system_bus):
    return program_environment({**app_home, "PATH": stub_launchers.path_with_stubs(),
                                "DBUS_SYSTEM_BUS_ADDRESS": system_bus.address})


@pytest.fixture
def vault(start_session, session_env, world, logind, screensaver):
    session = start_session(env=session_env)
    session.wait_for_page(world.vault_start_page)
    return session


def test_each_lock_and_unlock_reaches_the_page_once_from_every_source(vault, logind,
                                                                      screensaver):
    driver = vault.driver
    register(driver)
    sources = [
        ("logind", logind.lock, logind.unlock),
        ("freedesktop screensaver",
         lambda: screensaver.active_changed("org.freedesktop.ScreenSaver", True),
         lambda: screensaver.active_changed("org.freedesktop.ScreenSaver", False)),
        ("GNOME screensaver",
         lambda: screensaver.active_changed("org.gnome.ScreenSaver", True),
         lambda: screensaver.active_changed("org.gnome.ScreenSaver", False)),
    ]
    expected = []
    for name, lock, unlock in sources:
        expected += ["app:session-locked"]
        emit_until_received(driver, lock, expected)
        expected += ["app:session-unlocked"]
        emit_until_received(driver, unlock, expected)

    # One lock told by every source at once, as GNOME does: one event each way.
    logind.lock()
    screensaver.active_changed("org.gnome.ScreenSaver", True)
    screensaver.active_changed("org.freedesktop.ScreenSaver", True)
    expected += ["app:session-locked"]
    wait_until(lambda: names_received(driver) == expected, 10, what="one session-locked")
    screensaver.active_changed("org.gnome.ScreenSaver", False)
    logind.unlock()
    screensaver.active_changed("org.freedesktop.ScreenSaver", False)
    expected += ["app:session-unlocked"]
    wait_until(lambda: names_received(driver) == expected, 10, what="one session-unlocked")
    time.sleep(1.5)
    assert names_received(driver) == expected
    assert logind.held(), "the page is registered for suspending: the inhibitor is held"


def test_sleep_waits_for_the_page_and_a_new_inhibitor_follows_the_resume(vault, logind):
    driver = vault.driver
    assert not logind.inhibitors(), "no page registered yet: nothing may hold the sleep"
    register(driver)
    first = logind.wait_for_inhibitors(1)[0]
    assert (first.what, first.mode) == ("sleep", "delay")
    assert first.who == "Lockvale" and first.why

    driver.execute_script("window.lvSuspendWorkMs = 300")
    logind.prepare_for_sleep(True)
    released = logind.wait_until_released(first)
    events = received(driver)
    assert [e["event"] for e in events] == ["app:suspending"]
    # The descriptor was closed only after the page's listener had done its work.
    assert released * 1000 >= events[0]["at"] - 20

    logind.prepare_for_sleep(False)
    wait_until(lambda: names_received(driver) == ["app:suspending", "app:resumed"], 10,
               what="resumed")
    second = logind.wait_for_inhibitors(2)[1]
    assert second.closed is None and second.mode == "delay"

    # A page that takes too long does not hold the sleep back: released before it is done.
    driver.execute_script("window.lvSuspendWorkMs = 4000")
    logind.prepare_for_sleep(True)
    released = logind.wait_until_released(second)
    wait_until(lambda: names_received(driver).count("app:suspending") == 2, 20,
               what="the slow page to finish")
    assert released * 1000 < received(driver)[-1]["at"] - 1000


def test_the_inhibitor_is_held_only_while_a_page_is_registered(vault, logind):
    driver = vault.driver
    ids = register(driver, ["suspending"])
    held = logind.wait_for_inhibitors(1)[0]
    result = invoke(driver, "app/remove_listener", {"event": "suspending", "id": ids["suspending"]})
    assert result["ok"], result
    logind.wait_until_released(held)
    # Without a registered page, a sleep passes without any event or new inhibitor.
    logind.prepare_for_sleep(True)
    logind.prepare_for_sleep(False)
    time.sleep(1.5)
    assert len(logind.inhibitors()) == 1
    assert received(driver) == []


def test_without_the_session_services_the_program_runs_as_before(start_session, app_home,
                                                                  stub_launchers, world,
                                                                  tmp_path):
    env = program_environment({**app_home, "PATH": stub_launchers.path_with_stubs(),
                               "G_MESSAGES_DEBUG": "lockvale-desktop"})
    env.pop("DBUS_SYSTEM_BUS_ADDRESS", None)
    session = start_session(env=env)
    session.wait_for_page(world.vault_start_page)
    ids = register(session.driver)
    assert sorted(ids) == sorted(EVENTS)
    assert invoke(session.driver, "app/name")["ok"]
    log = tmp_path / "webdriver-0.log"
    wait_until(lambda: "no system bus" in log.read_text(errors="replace")
               and "no screensaver" in log.read_text(errors="replace"), 20,
               what="the debug lines naming the missing sources")
    assert received(session.driver) == []


def test_look_alike_signals_from_other_programs_are_ignored(vault, logind, screensaver,
                                                            system_bus):
    """A program that owns none of the services' names sends their signals, to everyone and
    to each connection on the buses in turn: nothing reaches the page, and the inhibitor
    stays held."""
    driver = vault.driver
    register(driver)
    logind.wait_for_inhibitors(1)
    # The real sources are followed by now.
    emit_until_received(driver, logind.lock, ["app:session-locked"])
    emit_until_received(driver, logind.unlock, ["app:session-locked", "app:session-unlocked"])
    forged = {
        system_bus.address: [
            ("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
             GLib.Variant("(b)", (True,))),
            ("/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session", "Lock", None),
        ],
        os.environ["DBUS_SESSION_BUS_ADDRESS"]: [
            ("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
             GLib.Variant("(b)", (True,))),
            ("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
             GLib.Variant("(b)", (True,))),
        ],
    }
    for address, signals in forged.items():
        rogue = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        names = rogue.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "ListNames", None,
                                GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, 5000,
                                None).unpack()[0]
        peers = [n for n in names if n.startswith(":") and n != rogue.get_unique_name()]
        for destination in [None] + peers:
            for path, interface, member, args in signals:
                rogue.emit_signal(destination, path, interface, member, args)
        rogue.flush_sync(None)
        rogue.close_sync(None)
    time.sleep(3)
    assert names_received(driver) == ["app:session-locked", "app:session-unlocked"]
    assert len(logind.held()) == 1
