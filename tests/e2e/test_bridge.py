"""The page command bridge, from real pages: what a vault page may ask, what every other
page is refused, the refusal texts, both channels, events, and requests that must get no
answer at all."""

import json
import subprocess
import time

import pytest

from harness.bridge import invoke
from harness.homes import start_on_vault
from harness.waiting import wait_until
from test_tray import wait_for_item_of

APP_ID = "app.lockvale.desktop"  # the build's default application identifier
TITLE = "Lockvale \u2014 Password Manager"
SUBDOMAIN = "app.vault.lockvale.test"

# Every command a vault page may use, by family.
ADMITTED = {
    "app": ["bundle_type", "identifier", "name", "shell_version", "version", "register_listener",
            "remove_listener"],
    "event": ["emit", "emit_to", "listen", "unlisten"],
    "image": ["new", "from_bytes", "from_path", "rgba", "size"],
    "menu": ["append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
             "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
             "set_as_macos_help_menu", "set_as_window_menu", "set_as_macos_window_menu",
             "set_checked", "set_enabled", "set_icon", "set_text", "text"],
    "path": ["basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
             "resolve_directory"],
    "resource": ["close"],
    "tray": ["get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
             "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
             "set_visible"],
    "webview": ["list", "toggle_devtools", "position", "size"],
    "window": ["available_monitors", "current_monitor", "cursor_position", "list", "inner_position",
               "inner_size", "toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
               "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
               "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
               "outer_position", "outer_size", "primary_monitor", "scale_factor", "theme", "title"],
    "opener": ["open"],
}
ADMITTED_KEYS = [f"{family}/{command}" for family, commands in ADMITTED.items()
                 for command in commands]
CHANNELS = ["scheme", "message"]
WRONG_KEY_LINE = "dropped a command request that carried a wrong run key"
NO_ANSWER_SECONDS = 2

# Sends request text by hand on the command scheme; null when nothing came back in time.
# (The page's own world has no way to post a script message to the program at all.)
RAW_REQUEST = """
const done = arguments[arguments.length - 1];
const [text, waitMs] = arguments;
const timer = setTimeout(() => done(null), waitMs);
const answered = reply => { clearTimeout(timer); done({reply: String(reply)}); };
const failed = error => { clearTimeout(timer); done({failure: String(error)}); };
fetch("lvipc://localhost/raw", {method: "POST", body: text}).then(r => r.text()).then(answered, failed);
"""


def raw_request(driver, text, wait_ms):
    return driver.execute_async_script(RAW_REQUEST, text, wait_ms)


def open_page(session, url):
    session.driver.get(url)
    session.wait_for_page(url)


@pytest.fixture(scope="module")
def bridge_program(tmp_path_factory, binary, world):
    """One program for the tests that only ask and read; each opens the page it needs."""
    # No indicator host: the tests that need one start their own, and the program
    # shows its icon without one as well.
    with start_on_vault(binary, world, tmp_path_factory.mktemp("bridge")) as session:
        yield session


@pytest.fixture
def vault_page(bridge_program, world):
    open_page(bridge_program, world.vault_url + "/bridge.html")
    return bridge_program.driver


# -- what a vault page may read ---------------------------------------------------------

@pytest.mark.parametrize("channel", CHANNELS)
@pytest.mark.parametrize("key,expected", [
    ("app/name", "Lockvale"),
    ("app/version", "1.0.6"),
    ("app/identifier", APP_ID),
    ("window/title", TITLE),
    ("window/list", ["main"]),
    ("path/basename", None),
])
def test_vault_page_reads_the_application(vault_page, channel, key, expected):
    args = {"path": "/a/b/c.txt"} if key == "path/basename" else None
    reply = invoke(vault_page, key, args, channel)
    assert reply["ok"], reply
    assert reply["value"] == (expected if expected is not None else "c.txt")


def test_vault_page_below_the_root_is_local_too(bridge_program, world):
    open_page(bridge_program, world.vault_url + "/second.html?x=1#part")
    assert invoke(bridge_program.driver, "app/name") == {"ok": True, "value": "Lockvale"}


def test_window_queries_describe_the_real_window(vault_page):
    size = invoke(vault_page, "window/inner_size")
    assert size == {"ok": True, "value": {"width": 1200, "height": 800}}
    assert invoke(vault_page, "window/is_visible")["value"] is True
    assert invoke(vault_page, "window/scale_factor")["value"] == 1
    monitors = invoke(vault_page, "window/available_monitors")["value"]
    assert monitors and monitors[0]["size"] == {"width": 1920, "height": 1080}
    view = invoke(vault_page, "webview/size")["value"]
    assert view == {"width": 1200, "height": 800}


def test_the_page_globals_are_fixed(vault_page):
    found = vault_page.execute_script("""
        const before = window.__lockvale;
        try { window.__lockvale = null; } catch (e) {}
        try { window.isLockvaleDesktop = false; } catch (e) {}
        try { window.__lockvale.invoke = null; } catch (e) {}
        const descriptor = Object.getOwnPropertyDescriptor(window, "isLockvaleDesktop");
        return {
          same: window.__lockvale === before,
          invokeKept: typeof window.__lockvale.invoke === "function",
          flag: window.isLockvaleDesktop,
          flagWritable: descriptor.writable, flagConfigurable: descriptor.configurable,
          enumerable: Object.keys(window).includes("__lockvale"),
          frozen: Object.isFrozen(window.__lockvale),
        };""")
    assert found == {"same": True, "invokeKept": True, "flag": True, "flagWritable": False,
                     "flagConfigurable": False, "enumerable": False, "frozen": True}


# -- refusals ---------------------------------------------------------------------------

@pytest.mark.parametrize("channel", CHANNELS)
@pytest.mark.parametrize("key", ["window/close", "window/hide", "window/set_title",
                                 "window/start_dragging", "webview/set_zoom", "opener/execute"])
def test_vault_page_is_refused_what_the_table_does_not_admit(vault_page, channel, key):
    assert invoke(vault_page, key, {"title": "x"}, channel) == {
        "ok": False, "error": f"Command {key} not allowed by ACL"}


@pytest.mark.parametrize("key", ["show", "hide", "set_theme"])
def test_application_commands_are_not_found(vault_page, key):
    assert invoke(vault_page, key) == {"ok": False, "error": f"Command {key} not found"}


def test_subdomain_page_is_refused_every_family_command(bridge_program):
    driver = bridge_program.driver
    open_page(bridge_program, f"https://{SUBDOMAIN}/")
    replies = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const keys = arguments[0];
        Promise.all(keys.map(key => window.__lockvale.invoke(key, {}).then(
            value => "admitted", error => String(error)))).then(done);""", ADMITTED_KEYS)
    expected = [f"Command {key} not allowed by ACL" for key in ADMITTED_KEYS]
    assert replies == expected
    # The other channel is judged the same.
    for key in ("app/name", "opener/open", "window/toggle_maximize"):
        assert invoke(driver, key, None, "message") == {
            "ok": False, "error": f"Command {key} not allowed by ACL"}


def test_malformed_requests_are_answered_and_the_bridge_keeps_working(vault_page):
    for text in ["not json", "[1,2]", '{"cmd":"app/name"}', '{"key":1,"cmd":"app/name"}',
                 '{"key":"k","cmd":"app/name","args":5}']:
        answer = raw_request(vault_page, text, 5000)
        assert answer is not None and "reply" in answer, (text, answer)
        reply = json.loads(answer["reply"])
        assert reply["ok"] is False and reply["error"], (text, reply)
    assert invoke(vault_page, "app/name", None, "scheme") == {"ok": True, "value": "Lockvale"}


@pytest.mark.parametrize("channel", CHANNELS)
@pytest.mark.parametrize("args", [5, "text", [1, 2], True])
def test_arguments_that_are_not_an_object_are_a_malformed_request(vault_page, channel, args):
    reply = invoke(vault_page, "app/name", args, channel)
    assert reply["ok"] is False
    assert reply["error"].startswith("malformed command request: "), reply
    assert invoke(vault_page, "app/name", None, channel) == {"ok": True, "value": "Lockvale"}


def test_a_wrong_run_key_gets_no_answer_and_one_line(bridge_program, vault_page):
    log = bridge_program.webdriver_log
    before = log.read_text(errors="replace").count(WRONG_KEY_LINE)
    wrong = json.dumps({"key": "0" * 32, "cmd": "app/name", "args": {}})
    assert raw_request(vault_page, wrong, NO_ANSWER_SECONDS * 1000) is None
    wait_until(lambda: log.read_text(errors="replace").count(WRONG_KEY_LINE) == before + 1, 10,
               what="the wrong-key line on standard error")
    # The line names no key.
    lines = [l for l in log.read_text(errors="replace").splitlines() if WRONG_KEY_LINE in l]
    assert all("0" * 32 not in line for line in lines)
    for channel in CHANNELS:
        assert invoke(vault_page, "app/name", None, channel)["ok"]


def test_the_page_world_has_no_script_message_handler(vault_page):
    """Only the bridge's own script world can post to the program."""
    assert vault_page.execute_script(
        "return window.webkit && window.webkit.messageHandlers"
        " ? Object.getOwnPropertyNames(window.webkit.messageHandlers) : []") == []
    assert vault_page.execute_script(
        "return typeof (window.webkit && window.webkit.messageHandlers"
        " && window.webkit.messageHandlers.lockvale)") == "undefined"


# Sends one request, then `more` after it, on the command scheme; after waitMs tells
# for each whether it was answered, failed or is still open (null).
HOLD_OVERFLOW = """
const done = arguments[arguments.length - 1];
const [text, more, waitMs] = arguments;
const send = () => fetch("lvipc://localhost/raw", {method: "POST", body: text}).then(r => r.text());
const outcomes = [];
const track = i => { outcomes.push(null); send().then(() => outcomes[i] = "answered", () => outcomes[i] = "failed"); };
track(0);
setTimeout(() => {
  for (let i = 1; i <= more; i++) track(i);
  setTimeout(() => done(outcomes), waitMs);
}, 300);
"""


def test_a_held_request_pushed_out_of_the_hold_is_ended_with_an_error(vault_page):
    """64 wrong-key requests are held open; the one before them is then let go, and it ends
    as a failure for the page instead of staying open."""
    wrong = json.dumps({"key": "0" * 32, "cmd": "app/name", "args": {}})
    outcomes = vault_page.execute_async_script(HOLD_OVERFLOW, wrong, 64, NO_ANSWER_SECONDS * 1000)
    assert outcomes[0] == "failed", outcomes[:3]
    assert outcomes[1:] == [None] * 64
    assert invoke(vault_page, "app/name", None, "scheme")["ok"]


def test_strict_connect_policy_falls_back_to_script_messages(bridge_program, world):
    open_page(bridge_program, world.vault_url + "/bridge-csp.html")
    driver = bridge_program.driver
    assert invoke(driver, "app/name") == {"ok": True, "value": "Lockvale"}
    assert invoke(driver, "window/close") == {
        "ok": False, "error": "Command window/close not allowed by ACL"}


# -- events -----------------------------------------------------------------------------

LISTEN = """
const done = arguments[arguments.length - 1];
window.lvEvents = [];
window.__lockvale.listen(arguments[0], event => window.lvEvents.push(event)).then(done, e => done(String(e)));
"""


def received(driver):
    return driver.execute_script("return window.lvEvents")


def test_a_listener_receives_emitted_events_until_it_unlistens(vault_page):
    listener = vault_page.execute_async_script(LISTEN, "vault-saved")
    assert isinstance(listener, int)
    assert invoke(vault_page, "event/emit", {"event": "vault-saved", "payload": {"n": 1}})["ok"]
    assert invoke(vault_page, "event/emit_to", {"target": "main", "event": "vault-saved",
                                                "payload": "two"})["ok"]
    assert invoke(vault_page, "event/emit_to", {"target": "elsewhere", "event": "vault-saved",
                                                "payload": "never"})["ok"]
    wait_until(lambda: len(received(vault_page)) == 2, 10, what="two events")
    assert [e["payload"] for e in received(vault_page)] == [{"n": 1}, "two"]
    assert all(e["event"] == "vault-saved" and e["id"] == listener for e in received(vault_page))

    vault_page.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.__lockvale.unlisten('vault-saved', arguments[0]).then(done, done);", listener)
    assert invoke(vault_page, "event/emit", {"event": "vault-saved", "payload": 3})["ok"]
    time.sleep(1)
    assert len(received(vault_page)) == 2


def test_event_names_are_checked(vault_page):
    reply = invoke(vault_page, "event/emit", {"event": "bad name!"})
    assert reply["ok"] is False
    assert reply["error"].startswith("invalid args `event` for command `emit`:")
    assert invoke(vault_page, "event/listen", {}) == {
        "ok": False,
        "error": "invalid args `event` for command `listen`: command listen missing required key event"}


def test_a_listener_receives_real_window_events(bridge_program, vault_page, xscreen):
    window_id = xscreen.wait_for_window(bridge_program.pid, title=TITLE).id
    vault_page.execute_async_script(LISTEN, "window:resized")
    subprocess.run(["xdotool", "windowsize", str(window_id), "1000", "700"], check=True)
    wait_until(lambda: any(e["payload"] == {"width": 1000, "height": 700}
                           for e in received(vault_page)), 10, what="the resize event")
    subprocess.run(["xdotool", "windowsize", str(window_id), "1200", "800"], check=True)
    wait_until(lambda: invoke(vault_page, "window/inner_size")["value"] == {"width": 1200, "height": 800},
               10, what="the window's size back")


def test_listeners_end_with_their_document(vault_page, bridge_program, world):
    vault_page.execute_async_script(LISTEN, "gone-with-the-page")
    open_page(bridge_program, world.vault_url + "/bridge.html")
    # A fresh document has no listener: emitting reaches nobody and nothing breaks.
    assert invoke(vault_page, "event/emit", {"event": "gone-with-the-page"})["ok"]
    assert vault_page.execute_script("return window.lvEvents === undefined")


# -- the page cache ---------------------------------------------------------------------

# Storable, so that the engine may keep it in its page cache.
CACHED_PAGE = "/cached.html?lv-cacheable"


def away_and_back(session, world):
    """Leaves the cached page for another vault page and comes back with history.back();
    the document must come back from the page cache, not be loaded anew."""
    driver = session.driver
    load_id = driver.execute_script("return window.lvLoadId")
    driver.execute_script("location.href = '/second.html';")
    session.wait_for_page(world.vault_url + "/second.html")
    driver.execute_script("history.back();")
    session.wait_for_page(world.vault_url + CACHED_PAGE)
    wait_until(lambda: driver.execute_script("return window.lvShows.length") == 2, 10,
               what="the page to be shown again")
    assert driver.execute_script("return [window.lvLoadId, window.lvShows]") == [load_id, [False, True]]


def test_a_page_restored_from_the_page_cache_keeps_its_listeners(vault_page, bridge_program, world):
    open_page(bridge_program, world.vault_url + CACHED_PAGE)
    driver = bridge_program.driver
    listener = driver.execute_async_script(LISTEN, "back-again")
    assert invoke(driver, "event/emit", {"event": "back-again", "payload": 1})["ok"]
    wait_until(lambda: len(received(driver)) == 1, 10, what="the first event")
    away_and_back(bridge_program, world)
    assert invoke(driver, "event/emit", {"event": "back-again", "payload": 2})["ok"]
    wait_until(lambda: len(received(driver)) == 2, 10, what="the event after the restore")
    assert [(e["id"], e["payload"]) for e in received(driver)] == [(listener, 1), (listener, 2)]


def test_exit_requested_reaches_a_page_restored_from_the_page_cache(lockvale, tray_host, world,
                                                                     server_log):
    open_page(lockvale, world.vault_url + CACHED_PAGE)
    driver = lockvale.driver
    # This program's own item: the module's shared program shows its icon to this host too.
    item = wait_for_item_of(tray_host, lockvale.pid)
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const lock = () => fetch("/exit-heard?" + window.lvLoadId, {method: "POST", keepalive: true});
        window.__lockvale.listen("app:exit-requested", lock)
          .then(() => window.__lockvale.invoke("app/register_listener", {event: "exit-requested"}))
          .then(done, e => done(String(e)));""")
    load_id = driver.execute_script("return window.lvLoadId")
    away_and_back(lockvale, world)
    tray_host.click(item, "Quit")
    wait_until(lambda: any(e["path"] == f"/exit-heard?{load_id}" for e in server_log.entries()), 15,
               what="the restored page's exit listener to run")


# -- the one window change a page may make ----------------------------------------------

@pytest.fixture
def window_manager(world):
    """Openbox on the sandbox's screen: maximising needs a window manager."""
    process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(1)
    yield process
    process.terminate()
    process.wait(timeout=10)


def test_toggle_maximize_changes_is_maximized(window_manager, start_session, tray_host, world):
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    open_page(session, world.vault_url + "/bridge.html")
    driver = session.driver
    assert invoke(driver, "window/is_maximized")["value"] is False
    assert invoke(driver, "window/toggle_maximize") == {"ok": True, "value": None}
    wait_until(lambda: invoke(driver, "window/is_maximized")["value"] is True, 10,
               what="the window to be maximised")
    assert invoke(driver, "window/toggle_maximize")["ok"]
    wait_until(lambda: invoke(driver, "window/is_maximized")["value"] is False, 10,
               what="the window to be restored")


def test_close_request_reaches_a_listening_page(start_session, tray_host, world, xscreen):
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    open_page(session, world.vault_url + "/bridge.html")
    driver = session.driver
    driver.execute_async_script(LISTEN, "window:close-requested")
    xscreen.wait_for_window(session.pid, title=TITLE).request_close()
    wait_until(lambda: len(received(driver)) == 1, 10, what="the close request to reach the page")
    assert received(driver)[0]["payload"] is None
