"""Memory handed back while the window waits in the tray, and the page alive through it.

The program releases memory once the window has stayed hidden for a while; the test switch
LOCKVALE_TEST_HIDDEN_RELEASE_DELAY_MS (honoured under automation only) brings that moment
within a test's reach, and the debug log names it. After it, the hidden page must still run
its timers, reach the network and answer through the bridge, and Show must bring back the
same document, still running and drawing: a release that stopped, suspended or reloaded the
page fails here."""

import pytest

from harness.bridge import invoke
from harness.driver import program_environment
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
SHOW = "Show Lockvale"
DELAY_SWITCH = "LOCKVALE_TEST_HIDDEN_RELEASE_DELAY_MS"
RELEASE_LINES = ("hidden: freed heap returned to the system", "hidden: no freed heap to return")

# The page's next animation frame; resolves only while the page is on screen and drawing.
NEXT_FRAME = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => done([document.visibilityState, window.lvCounter]));
"""

# A request from the page to its own server, as a vault's sync would make.
FETCH = """
const done = arguments[arguments.length - 1];
fetch(arguments[0], {cache: "no-store"}).then(r => done(r.status), e => done(String(e)));
"""


def release_lines(log_path):
    text = log_path.read_text(errors="replace") if log_path.exists() else ""
    return sum(text.count(line) for line in RELEASE_LINES)


def page_state(driver):
    return driver.execute_script(
        "return {load: window.lvLoadId, counter: window.lvCounter, seen: document.visibilityState}")


def wait_for_counter_past(driver, value, what):
    return wait_until(lambda: page_state(driver)["counter"] > value, 20, interval=0.05, what=what)


@pytest.fixture
def hidden_release_env(app_home, stub_launchers):
    """Automation on, the release 300 ms after hiding, and the program's debug log (which
    WebKitWebDriver writes to the session's log)."""
    return program_environment({**app_home, "PATH": stub_launchers.path_with_stubs(),
                                DELAY_SWITCH: "300", "G_MESSAGES_DEBUG": "lockvale-desktop"})


def test_after_the_release_the_hidden_page_runs_and_show_brings_it_back(
        tray_host, start_session, hidden_release_env, xscreen, world, server_log, tmp_path):
    session = start_session(env=hidden_release_env)
    session.wait_for_page(world.vault_start_page)
    driver, log = session.driver, tmp_path / "webdriver-0.log"
    window = xscreen.wait_for_window(session.pid, title=TITLE)
    item = wait_until(lambda: next((i for i in tray_host.items()
                                    if tray_host.process_id(i) == session.pid), None),
                      30, what="the program's tray item")
    before = page_state(driver)
    assert before["seen"] == "visible"
    assert release_lines(log) == 0, "nothing is released while the window is shown"

    window.request_close()
    wait_until(lambda: not window.is_mapped(), 15, what="the closed window to unmap")
    wait_until(lambda: release_lines(log) == 1, 20, what="the release while hidden")
    at_release = page_state(driver)
    assert at_release["load"] == before["load"] and at_release["seen"] == "hidden"

    # Hidden and released, the page goes on: its timer, its network, the bridge.
    wait_for_counter_past(driver, at_release["counter"], "the hidden page's timer after the release")
    since = server_log.mark()
    assert driver.execute_async_script(FETCH, "/second.html") == 200
    assert server_log.requests(since=since, host=world.vault_host, path="/second.html")
    reply = invoke(driver, "app/name")
    assert reply["ok"], reply
    assert not window.is_mapped(), "the page's work did not show the window"

    hidden_counter = page_state(driver)["counter"]
    tray_host.click(item, SHOW)
    wait_until(window.is_viewable, 15, what="Show to map the window again")
    seen, counter = driver.execute_async_script(NEXT_FRAME)
    assert seen == "visible"
    assert counter >= hidden_counter
    after = page_state(driver)
    assert after["load"] == before["load"], "the same document, not a reload"
    wait_for_counter_past(driver, after["counter"], "the shown page's timer")
    assert release_lines(log) == 1, "one release for one hiding"


def test_each_hiding_that_lasts_releases_again(tray_host, start_session, hidden_release_env,
                                               xscreen, world, tmp_path):
    session = start_session(env=hidden_release_env)
    session.wait_for_page(world.vault_start_page)
    log = tmp_path / "webdriver-0.log"
    window = xscreen.wait_for_window(session.pid, title=TITLE)
    item = wait_until(lambda: next((i for i in tray_host.items()
                                    if tray_host.process_id(i) == session.pid), None),
                      30, what="the program's tray item")
    load_id = page_state(session.driver)["load"]

    for hiding in (1, 2):
        window.request_close()
        wait_until(lambda: not window.is_mapped(), 15, what="the closed window to unmap")
        wait_until(lambda: release_lines(log) == hiding, 20, what=f"release number {hiding}")
        tray_host.click(item, SHOW)
        wait_until(window.is_viewable, 15, what="Show to map the window again")

    assert page_state(session.driver)["load"] == load_id
