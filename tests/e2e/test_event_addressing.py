"""What the program hands to pages goes only to the vault document it is addressed to.

A vault page listens for its window's size, the session's lock and its own "Lock now" menu
bar item; the window then shows a subdomain page that forges its own listeners and watches
the bridge's traffic (reached by a person's click, and by a subdomain frame that sends the
window there with no input). The events that happen meanwhile reach nobody but the vault
page, which learns of them when it is shown again from the page cache. A vault page that
relaxes document.domain gets no command from then on, not even through a subdomain frame
that relaxes too, and document.open() leaves invoke and the listeners working. Files
dropped onto a subdomain page go to nobody."""

import json
import subprocess
import time

import pytest
from selenium.webdriver.common.by import By

from harness.bridge import invoke
from harness.login_session import FakeScreensaver
from harness.real_input import click, pointer_to
from harness.server_log import ServerLog
from harness.waiting import wait_until
from test_input import DragSource

TITLE = "Lockvale \u2014 Password Manager"
EVENTS_PAGE = "/events.html?lv-cacheable"
HOSTILE_PAGE = "https://app.vault.lockvale.test/hostile.html?lv-cacheable"
RELAXED = " refused: document.domain was set in this document"
# Time for the program to hand on what it was told (a D-Bus signal, a menu activation)
# before the window goes back to the vault page.
SETTLE_S = 1.0


def open_page(session, url):
    session.driver.switch_to.default_content()
    session.driver.get(url)
    session.wait_for_page(url)


@pytest.fixture
def screensaver():
    with FakeScreensaver() as fake:
        yield fake


@pytest.fixture
def vault(start_session, world, screensaver):
    """The program (started once the screensaver is on the bus), showing the events page
    with its listeners, registration and menu bar in place."""
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    open_page(session, world.vault_url + EVENTS_PAGE)
    assert session.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.lvReady.then(done, e => done(String(e)));") is True
    return session


def menu_bar_height(driver):
    return 800 - wait_until(lambda: (h := invoke(driver, "webview/size")["value"]["height"]) < 800 and h, 10,
                            what="the menu bar above the page")


def choose_lock_now(session, xscreen, bar_height):
    """The person clicks the bar's one item, "Lock now" (held a while: GTK takes a quick
    release for the end of the press's own selection)."""
    geometry = xscreen.wait_for_window(session.pid, title=TITLE).geometry()
    pointer_to(geometry.x + 20, geometry.y + bar_height // 2)
    subprocess.run(["xdotool", "mousedown", "1", "sleep", "0.8", "mouseup", "1"], check=True, timeout=30)


def vault_events(driver):
    return driver.execute_script("return window.lvEvents")


@pytest.mark.parametrize("route", ["click", "frame"])
def test_a_subdomain_page_on_screen_gets_none_of_the_vaults_events_and_the_vault_learns_them_back(
        vault, world, xscreen, screensaver, route):
    driver = vault.driver
    bar_height = menu_bar_height(driver)
    load_id = driver.execute_script("return window.lvLoadId")
    log = ServerLog(world.server_log)
    mark = len(log.entries())

    if route == "click":
        click(vault, driver.find_element(By.ID, "to-subdomain"))
    else:
        driver.execute_script("window.lvAddJumpingFrame();")
    vault.wait_for_page(HOSTILE_PAGE)
    forged = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.lvForged.then(done, e => done(String(e)));")
    assert forged == 400, forged

    # While the subdomain page is shown: the person chooses "Lock now", the screensaver
    # locks the session, the window is resized.
    choose_lock_now(vault, xscreen, bar_height)
    screensaver.active_changed("org.freedesktop.ScreenSaver", True)
    window_id = xscreen.wait_for_window(vault.pid, title=TITLE).id
    subprocess.run(["xdotool", "windowsize", str(window_id), "1000", "700"], check=True)
    wait_until(lambda: driver.execute_script("return window.innerWidth") == 1000, 10,
               what="the resize to reach the subdomain page")
    time.sleep(SETTLE_S)
    stolen = driver.execute_script("return window.lvStolen")
    assert stolen == []

    # Back to the vault page, from the page cache: it learns of all three.
    driver.execute_script("history.back();")
    vault.wait_for_page(world.vault_url + EVENTS_PAGE)
    wait_until(lambda: driver.execute_script("return window.lvShows.length") == 2, 10,
               what="the vault page to be shown again")
    assert driver.execute_script("return [window.lvLoadId, window.lvShows]") == [load_id, [False, True]]
    wanted = {"menu:activated", "app:session-locked", "window:resized"}
    try:
        wait_until(lambda: wanted <= {e["event"] for e in vault_events(driver)}, 10,
                   what="the vault page to learn what it missed")
    finally:
        print("vault events:", json.dumps(vault_events(driver)))
    events = vault_events(driver)
    assert {"event": "menu:activated", "payload": {"id": "lock-now"}} in events
    assert {"event": "app:session-locked", "payload": None} in events
    resized = [e["payload"] for e in events if e["event"] == "window:resized"]
    assert len(resized) == 1 and resized[0]["width"] == 1000, events
    assert [e for e in log.entries()[mark:] if e["path"].startswith("/stolen")] == []

    # Shown again, the vault page gets its events at once, as before.
    subprocess.run(["xdotool", "windowsize", str(window_id), "1200", "800"], check=True)
    wait_until(lambda: any(e["event"] == "window:resized" and e["payload"]["width"] == 1200
                           for e in vault_events(driver)), 10, what="the resize back")


def test_files_dropped_onto_a_subdomain_page_go_to_nobody(vault, world, xscreen):
    driver = vault.driver
    load_id = driver.execute_script("return window.lvLoadId")
    driver.execute_script("location.href = arguments[0];", HOSTILE_PAGE)
    vault.wait_for_page(HOSTILE_PAGE)
    driver.execute_async_script("const done = arguments[arguments.length - 1]; window.lvForged.then(done, done);")
    source = DragSource("uris", "file:///tmp/vault-export.csv")
    try:
        geometry = xscreen.wait_for_window(vault.pid, title=TITLE).geometry()
        source.drag_to(geometry.x + 400, geometry.y + 300)
        wait_until(lambda: driver.execute_script("return window.lvDragEntered"), 15,
                   what="the drag to pass over the subdomain page")
    finally:
        source.close()
    time.sleep(SETTLE_S)
    assert driver.execute_script("return window.lvStolen") == []
    driver.execute_script("history.back();")
    vault.wait_for_page(world.vault_url + EVENTS_PAGE)
    wait_until(lambda: driver.execute_script("return window.lvShows.length") == 2, 10,
               what="the vault page to be shown again")
    assert driver.execute_script("return window.lvLoadId") == load_id
    # A drop is about the page it fell on: the vault page is not handed it afterwards.
    assert invoke(driver, "event/emit", {"event": "window:resized", "payload": "marker"})["ok"]
    wait_until(lambda: any(e["payload"] == "marker" for e in vault_events(driver)), 10,
               what="the vault page's own event after its return")
    assert [e for e in vault_events(driver) if e["event"] == "window:drop"] == []


# -- document.domain ---------------------------------------------------------------------

def frame_attack(session, world, page):
    open_page(session, world.vault_url + page)
    driver = session.driver
    frame = driver.find_element(By.ID, "sub-frame")
    driver.switch_to.frame(frame)
    try:
        wait_until(lambda: driver.execute_script("return typeof window.lvAttack") == "function", 10,
                   what="the subdomain frame")
        return driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.lvAttack().then(done, e => done({error: String(e)}));")
    finally:
        driver.switch_to.default_content()


@pytest.mark.parametrize("domain", ["its own host", "a parent domain"])
def test_a_vault_page_that_set_document_domain_is_refused_every_command(start_session, world,
                                                                        stub_launchers, domain):
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    found = frame_attack(session, world, "/relaxed.html" + ("?to=lockvale.test" if domain == "a parent domain" else ""))
    assert found.get("blocked") is False, found
    refusal = {f"{id_}": f"Command {key}{RELAXED}" for id_, key in
               [(9001, "app/name"), (9002, "path/resolve_directory"), (9003, "opener/open"),
                (9101, "app/name"), (9102, "path/resolve_directory"), (9103, "opener/open")]}
    assert found["replies"] == {id_: {"ok": False, "error": text} for id_, text in refusal.items()}
    assert found["viaInterface"] == {"ok": False, "error": f"Command path/resolve_directory{RELAXED}"}
    # The page itself is refused too, on both channels.
    for channel in ("message", "scheme"):
        assert invoke(session.driver, "app/name", None, channel) == {
            "ok": False, "error": f"Command app/name{RELAXED}"}
    time.sleep(0.5)
    assert stub_launchers.calls() == []


def test_a_vault_page_that_leaves_document_domain_alone_keeps_its_commands(start_session, world):
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    assert frame_attack(session, world, "/relaxed.html?keep") == {"blocked": True}
    assert invoke(session.driver, "app/name") == {"ok": True, "value": "Lockvale"}


# -- document.open() ---------------------------------------------------------------------

# Invokes within a hang guard: null when no answer came.
GUARDED_INVOKE = """
const done = arguments[arguments.length - 1];
const [key, channel] = arguments;
const timer = setTimeout(() => done(null), 1500);
window.__lockvale.invoke(key, {}, channel ? {channel} : undefined).then(
    value => { clearTimeout(timer); done({ok: true, value}); },
    error => { clearTimeout(timer); done({ok: false, error: String(error)}); });
"""


@pytest.mark.parametrize("replace", ["document.open(); document.write('<p>replaced</p>'); document.close();",
                                     "document.write('<p>replaced</p>'); document.close();"])
def test_invoke_and_listeners_go_on_after_the_content_is_replaced(start_session, world, replace):
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    open_page(session, world.vault_url + "/bridge.html")
    driver = session.driver
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        window.lvHeard = [];
        window.__lockvale.listen("after-open", e => window.lvHeard.push(e.payload)).then(done, done);""")
    # Replaced and asked within one script, before anything else runs in the page.
    driver.execute_script(replace + """
        window.lvFirst = null;
        window.__lockvale.invoke("app/name").then(v => window.lvFirst = {ok: true, value: v},
                                                  e => window.lvFirst = {ok: false, error: String(e)});""")
    assert driver.execute_script("return document.body.textContent") == "replaced"
    wait_until(lambda: driver.execute_script("return window.lvFirst"), 1.5, what="the first answer")
    assert driver.execute_script("return window.lvFirst") == {"ok": True, "value": "Lockvale"}
    for channel in ("message", "scheme"):
        assert driver.execute_async_script(GUARDED_INVOKE, "app/name", channel) == {"ok": True, "value": "Lockvale"}
    assert invoke(driver, "event/emit", {"event": "after-open", "payload": 7})["ok"]
    wait_until(lambda: driver.execute_script("return window.lvHeard") == [7], 10,
               what="the listener made before the replacement")
