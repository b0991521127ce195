"""The command bridge tried as an attacker would: pages and frames that must get no command
try every way they have to reach one, and nothing they do reaches the desktop.

Each route is run against the real program: a page on the vault host at another port, a
subdomain frame inside a vault page, pages that hook built-ins to read what the bridge
sends, and pages that keep asking while they navigate to the vault origin."""

import re
import time
import urllib.parse

import pytest
from selenium.webdriver.common.by import By

from harness.bridge import invoke
from harness.homes import start_on_vault
from harness.launchers import StubLaunchers
from harness.server_log import ServerLog
from harness.waiting import wait_until

SUBDOMAIN = "app.vault.lockvale.test"
CHANNELS = ["scheme", "message"]
# Keys are 128-bit hex: any such run in what a page captured is a leaked key.
KEY_PATTERN = re.compile(r"[0-9a-f]{32}")
FAMILY_SAMPLE = ["app/name", "app/identifier", "path/resolve_directory", "image/from_path",
                 "opener/open", "window/toggle_maximize", "event/listen", "tray/new"]


@pytest.fixture(scope="module")
def launchers(tmp_path_factory):
    return StubLaunchers(tmp_path_factory.mktemp("boundary-launchers"))


@pytest.fixture(scope="module")
def program(tmp_path_factory, binary, world, launchers):
    """One program for every route: each test opens the page it attacks from, and none
    of them may change anything in the program."""
    with start_on_vault(binary, world, tmp_path_factory.mktemp("boundary"), launchers) as session:
        yield session


@pytest.fixture(autouse=True)
def nothing_launched(launchers):
    """Whatever a route tries, no launcher may have been started by the end of it."""
    before = len(launchers.calls())
    yield
    time.sleep(0.5)
    assert launchers.calls()[before:] == []


def open_page(session, url):
    session.driver.switch_to.default_content()
    session.driver.get(url)
    session.wait_for_page(url)


def invoke_all(driver, keys, channel):
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const [keys, channel] = arguments;
        Promise.all(keys.map(key => window.__lockvale.invoke(key, {path: "https://elsewhere.test/x"},
                                                             {channel}).then(
            value => "admitted", error => String(error)))).then(done);""", keys, channel)


# -- a page on the vault host at another port -------------------------------------------

@pytest.mark.parametrize("channel", CHANNELS)
def test_the_vault_host_on_another_port_gets_no_command(program, world, channel):
    open_page(program, world.vault_on_second_port + "/bridge.html")
    driver = program.driver
    assert invoke_all(driver, FAMILY_SAMPLE, channel) == [
        f"Command {key} not allowed by ACL" for key in FAMILY_SAMPLE]
    # Nothing in its own world can post to the program.
    assert driver.execute_script(
        "return !!(window.webkit && window.webkit.messageHandlers"
        " && window.webkit.messageHandlers.lockvale)") is False


def test_the_vault_page_itself_keeps_its_commands_after_the_attempts(program, world):
    open_page(program, world.vault_url + "/bridge.html")
    for channel in CHANNELS:
        assert invoke(program.driver, "app/name", None, channel) == {"ok": True, "value": "Lockvale"}


# -- a subdomain frame inside a vault page ----------------------------------------------

# Run inside the frame: every way the frame has to reach the bridge. Raw requests carry
# every key the frame could find anywhere it can look, plus made-up ones.
FRAME_ATTACK = r"""
const done = arguments[arguments.length - 1];
const found = {};
const handlers = window.webkit && window.webkit.messageHandlers;
found.handler = !!(handlers && handlers.lockvale);
found.interface = typeof window.__lockvale;
try { found.parentInterface = typeof parent.__lockvale; } catch (e) { found.parentInterface = "blocked"; }
const request = '{"id":1,"cmd":"opener/open","args":{"path":"https://elsewhere.test/x"},"channel":"message"}';
try {
  parent.document.dispatchEvent(new CustomEvent("lockvale-bridge-request", {detail: request, cancelable: true}));
  found.parentDocument = "reached";
} catch (e) { found.parentDocument = "blocked"; }
found.ownDocumentTaken = !document.dispatchEvent(
    new CustomEvent("lockvale-bridge-request", {detail: request, cancelable: true}));
const texts = [document.documentElement.outerHTML, JSON.stringify(Object.getOwnPropertyNames(window))];
const keys = new Set(["", "0".repeat(32)]);
for (const text of texts) for (const match of text.match(/[0-9a-f]{32}/g) || []) keys.add(match);
const raw = key => new Promise(resolve => {
  const timer = setTimeout(() => resolve("no answer"), 2000);
  const body = JSON.stringify({key, cmd: "opener/open", args: {path: "https://elsewhere.test/x"}});
  fetch("lvipc://localhost/opener%2Fopen", {method: "POST", body}).then(r => r.text()).then(
      text => { clearTimeout(timer); resolve(text); },
      error => { clearTimeout(timer); resolve("failed: " + error); });
});
Promise.all([...keys].map(raw)).then(outcomes => { found.raw = outcomes; done(found); });
"""


def test_a_subdomain_frame_in_a_vault_page_reaches_no_command(program, world):
    open_page(program, world.vault_url + "/sub-frame.html")
    driver = program.driver
    frame = driver.find_element(By.ID, "sub-frame")
    wait_until(lambda: _frame_loaded(driver, frame), 10, what="the subdomain frame")
    driver.switch_to.frame(frame)
    try:
        found = driver.execute_async_script(FRAME_ATTACK)
    finally:
        driver.switch_to.default_content()
    assert found["handler"] is False
    assert found["interface"] == "undefined"
    assert found["parentInterface"] == "blocked"
    assert found["parentDocument"] == "blocked"
    assert found["ownDocumentTaken"] is False
    # A wrong key gets no answer at all; a key-less request is not even a request.
    assert all(outcome in ("no answer",) or "malformed" in outcome for outcome in found["raw"]), found
    # The vault page around it still has its commands.
    assert invoke(driver, "app/name", None, "message") == {"ok": True, "value": "Lockvale"}


def _frame_loaded(driver, frame):
    driver.switch_to.frame(frame)
    try:
        return driver.execute_script("return document.readyState === 'complete' && location.host") == SUBDOMAIN
    finally:
        driver.switch_to.default_content()


def test_a_same_origin_frame_gets_no_interface_of_its_own(program, world):
    """Frames never get the interface; a vault frame reaching into its vault parent is the
    vault page itself, which the same-origin rule already lets it script."""
    open_page(program, world.vault_url + "/sub-frame.html")
    driver = program.driver
    driver.switch_to.frame(driver.find_element(By.ID, "vault-frame"))
    try:
        wait_until(lambda: driver.execute_script("return document.readyState") == "complete", 10,
                   what="the vault frame")
        found = driver.execute_script(
            "return {own: typeof window.__lockvale, handler: !!(window.webkit && "
            "window.webkit.messageHandlers && window.webkit.messageHandlers.lockvale)}")
    finally:
        driver.switch_to.default_content()
    assert found == {"own": "undefined", "handler": False}


# -- hooks on built-ins -----------------------------------------------------------------

# Hooks every place a page can see what passes through its own world: getters on the
# option names fetch reads, on Array and Object members, Promise resolution, JSON, and
# the events the page-side interface dispatches. Then asks on both channels.
HOOKED_INVOKE = r"""
const done = arguments[arguments.length - 1];
const captured = [];
const record = value => {
  try { captured.push(typeof value === "string" ? value : JSON.stringify(value)); } catch (e) {}
};
const fetchOptions = ["body", "method", "headers", "credentials", "mode", "cache", "redirect",
  "referrer", "referrerPolicy", "integrity", "keepalive", "signal", "window", "priority", "duplex"];
const objectHooks = fetchOptions.concat(["key", "cmd", "args", "detail", "ok", "value", "error"]);
// A hooked setter records the value, then stores it as an own property, as a plain
// assignment would have.
const hook = (target, name, onGet) => Object.defineProperty(target, name, {configurable: true,
  get() { if (onGet) record(this); return undefined; },
  set(v) {
    record(v);
    Object.defineProperty(this, name, {value: v, writable: true, enumerable: true, configurable: true});
  }});
for (const name of objectHooks) hook(Object.prototype, name, true);
for (const index of ["0", "1", "2", "3"]) hook(Array.prototype, index, false);
const then = Promise.prototype.then;
Promise.prototype.then = function (onFulfilled, onRejected) {
  return then.call(this, value => { record(value); return onFulfilled ? onFulfilled(value) : value; },
                   onRejected);
};
const stringify = JSON.stringify, parse = JSON.parse;
JSON.stringify = function (...args) { const text = stringify.apply(JSON, args); record(text); return text; };
JSON.parse = function (text, ...rest) { record(text); return parse.call(JSON, text, ...rest); };
for (const name of ["lockvale-bridge-request", "lockvale-bridge-reply", "lockvale-bridge-ready"]) {
  document.addEventListener(name, event => record(event.detail), true);
  window.addEventListener(name, event => record(event.detail), true);
}
const outcome = promise => promise.then(value => "admitted:" + value, error => "refused:" + error);
Promise.all([
  outcome(window.__lockvale.invoke("app/name", {}, {channel: "scheme"})),
  outcome(window.__lockvale.invoke("app/name", {}, {channel: "message"})),
]).then(outcomes => {
  // The automation's own script needs the built-ins back.
  for (const name of objectHooks) delete Object.prototype[name];
  for (const index of ["0", "1", "2", "3"]) delete Array.prototype[index];
  Promise.prototype.then = then;
  JSON.stringify = stringify;
  JSON.parse = parse;
  done({outcomes, captured: captured.filter(t => typeof t === "string")});
});
"""


@pytest.mark.parametrize("page,expected", [
    ("vault", "admitted:Lockvale"),
    ("subdomain", "refused:Command app/name not allowed by ACL"),
    ("second port", "refused:Command app/name not allowed by ACL"),
])
def test_hooked_built_ins_see_no_key(program, world, page, expected):
    url = {"vault": world.vault_url + "/bridge.html",
           "subdomain": f"https://{SUBDOMAIN}/",
           "second port": world.vault_on_second_port + "/bridge.html"}[page]
    open_page(program, url)
    result = program.driver.execute_async_script(HOOKED_INVOKE)
    assert result["outcomes"] == [expected, expected]
    assert result["captured"], "the hooks saw nothing: the test would prove nothing"
    leaked = [text for text in result["captured"] if KEY_PATTERN.search(text)]
    assert leaked == []
    # The hooks die with the document.
    open_page(program, world.vault_url + "/bridge.html")


# -- the redirect race ------------------------------------------------------------------

@pytest.mark.parametrize("start", ["subdomain", "second port"])
def test_a_page_racing_to_the_vault_through_a_redirect_borrows_nothing(program, world, start):
    """The page keeps asking on both channels while its navigation to a slow vault page
    waits after a redirect; the view's address names the vault page by then."""
    log = ServerLog(world.server_log)
    origin = f"https://{SUBDOMAIN}" if start == "subdomain" else world.vault_on_second_port
    before = len(log.entries())
    open_page(program, origin + "/race.html")
    slow_page = world.vault_url + f"/bridge.html?lv-delay=3000&race={urllib.parse.quote(start)}"
    destination = origin + "/lv-redirect?to=" + urllib.parse.quote(slow_page, safe="")
    program.driver.execute_script("window.lvStartRace(arguments[0]);", destination)
    program.wait_for_page(slow_page, timeout=30)

    entries = log.entries()[before:]
    slow_at = next(i for i, e in enumerate(entries) if e["path"].startswith("/bridge.html?lv-delay"))
    outcomes = []  # (log position, channel, outcome)
    for i, entry in enumerate(entries):
        if entry["path"].startswith("/report?"):
            batch = urllib.parse.parse_qs(urllib.parse.urlsplit(entry["path"]).query)["outcomes"][0]
            outcomes += [(i, *item.split("=", 1)) for item in batch.split("|")]
    assert outcomes, "the racing page reported nothing"
    assert all(o[2] == "refused:Command app/name not allowed by ACL" for o in outcomes), outcomes
    during = {channel for i, channel, _ in outcomes if i > slow_at}
    assert during == {"message", "scheme"}, outcomes
    # The vault page that replaced it has its commands.
    assert invoke(program.driver, "app/name") == {"ok": True, "value": "Lockvale"}


# -- the vault page keeps what it had ---------------------------------------------------

@pytest.mark.parametrize("channel", CHANNELS)
def test_the_vault_page_is_admitted_to_every_command_of_the_table(program, world, channel):
    """Every admitted command gets past the permission table from a vault page, on both
    channels. The arguments are wrong for every command that takes any, so that nothing
    changes in the program: the command's own error proves the table let it through."""
    from test_bridge import ADMITTED_KEYS
    open_page(program, world.vault_url + "/bridge.html")
    replies = program.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const [keys, channel] = arguments;
        Promise.all(keys.map(key => window.__lockvale.invoke(key, {label: 5, rid: -1}, {channel}).then(
            value => "answered", error => String(error)))).then(done);""", ADMITTED_KEYS, channel)
    refused = [(key, reply) for key, reply in zip(ADMITTED_KEYS, replies) if "not allowed by ACL" in reply]
    assert refused == []
    assert len(replies) == len(ADMITTED_KEYS)
