"""The window stays on the vault domain: what a vault page's links, window.open calls,
frames and script navigations lead to. Every destination outside the vault domain is
refused in the window and handed to the desktop's launcher (a stub xdg-open that records
its argument); vault-domain destinations are left to the page; addresses that the desktop
must not open are refused and handed to nobody."""

import os
import time
import urllib.parse

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import processes, real_input
from harness.waiting import wait_until

# How long a hand-off may take to reach the stub launcher: a thread start and a process
# start, on a busy two-core machine.
HAND_OFF_TIMEOUT = 20
# The bound for a script round trip while a launcher hangs. A GUI thread that waits for
# the launcher answers after the launcher's 10 s, so this is far from flaky.
RESPONSIVE_BOUND = 3.0
HANGING_LAUNCHER_SECONDS = 10


# -- helpers -----------------------------------------------------------------------------

def wait_for_hooks(driver, timeout=15):
    """The desktop hook is evaluated after the load has finished: wait until it is in."""
    wait_until(lambda: driver.execute_script("return window._lvDesktopHooked === true"),
               timeout, what="the desktop hook to be installed")


def installed_hooks(driver):
    """How often a script has, in this document, added a capture-phase click listener to
    document and replaced window.open (the sample page records both while it loads)."""
    return driver.execute_script(
        "return [window.lvCaptureClickListeners, window.lvOpenReplacements]")


def page_state(driver):
    """What tells one document from another: its address and its per-load id."""
    return driver.current_url, driver.execute_script("return window.lvLoadId")


def watch_page_clicks(driver):
    """A click listener of the page's own, on body in the bubbling phase, as a page adds
    it; it records the id of the link (or element) each click reached."""
    driver.execute_script("""
        window.lvPageClicks = [];
        document.body.addEventListener("click", (event) => {
          const link = event.target.closest("a");
          window.lvPageClicks.push(link ? (link.id || "<anonymous link>") : event.target.id);
        });""")


def page_clicks(driver):
    return driver.execute_script("return window.lvPageClicks")


def launched_addresses(stubs):
    return [call["args"] for call in stubs.calls()]


def wait_for_launch(stubs, address, timeout=HAND_OFF_TIMEOUT):
    """The first launcher call that was given address (as its only argument)."""
    return wait_until(
        lambda: next((c for c in stubs.calls() if c["args"] == [address]), None),
        timeout, what=f"a launcher to be given {address}")


def launches_until_marker(lockvale, stubs, world, marker_path="/marker"):
    """Everything handed to the desktop so far, without the marker.

    A refused navigation is handed off while the engine decides it, and decisions come
    one after the other. So once a marker navigation, started now, has reached the stub,
    any hand-off caused earlier has been started as well; a short pause covers the
    difference in process start-up. This makes "nothing was handed off" a real check
    rather than a guess about timing."""
    marker = f"https://{world.elsewhere_host}{marker_path}"
    lockvale.driver.execute_script("window.location.href = arguments[0]", marker)
    wait_for_launch(stubs, marker)
    time.sleep(0.5)
    return [args for args in launched_addresses(stubs) if args != [marker]]


def elsewhere_requests(server_log, world, since):
    return server_log.requests(since=since, host=world.elsewhere_host)


def click(driver, element_id, modifier=None):
    element = driver.find_element(By.ID, element_id)
    if modifier is None:
        element.click()
    else:
        ActionChains(driver).key_down(modifier).click(element).key_up(modifier).perform()


@pytest.fixture
def vault(lockvale):
    """The program on the vault start page with its desktop hook in place."""
    wait_for_hooks(lockvale.driver)
    return lockvale


# -- links that leave the vault domain --------------------------------------------------

EXTERNAL_LINKS = [
    pytest.param("link-external", None, "https://elsewhere.test/page", id="plain-link"),
    pytest.param("link-external-blank", None, "https://elsewhere.test/blank",
                 id="target-blank-link"),
    pytest.param("link-mailto", None, "mailto:someone@example.test", id="mailto-link"),
    pytest.param("link-external", Keys.CONTROL, "https://elsewhere.test/page",
                 id="plain-link-with-control-held"),
    pytest.param("link-external-blank", Keys.SHIFT, "https://elsewhere.test/blank",
                 id="target-blank-link-with-shift-held"),
]


@pytest.mark.parametrize("link_id, modifier, address", EXTERNAL_LINKS)
def test_external_link_is_handed_to_the_desktop_and_the_window_stays(
        vault, stub_launchers, server_log, world, link_id, modifier, address):
    driver = vault.driver
    window_handles = driver.window_handles
    before = page_state(driver)
    watch_page_clicks(driver)
    mark = server_log.mark()

    click(driver, link_id, modifier)

    launch = wait_for_launch(stub_launchers, address)
    assert launch["name"] == "xdg-open"
    assert launches_until_marker(vault, stub_launchers, world) == [[address]], \
        "one launch, with the serialized address as the only argument"
    assert page_state(driver) == before, "the window stays on its page, not even reloaded"
    assert page_clicks(driver) == [], \
        "the hook stops the click before any listener of the page sees it"
    assert driver.window_handles == window_handles, "no new window"
    assert elsewhere_requests(server_log, world, mark) == [], \
        "the external page is never fetched"


def test_external_target_blank_link_opens_no_window(vault, stub_launchers, xscreen):
    click(vault.driver, "link-external-blank")
    wait_for_launch(stub_launchers, "https://elsewhere.test/blank")
    time.sleep(0.5)
    titled = [w.title() for w in xscreen.titled_windows_of(vault.pid) if w.is_mapped()]
    assert titled == ["Lockvale \u2014 Password Manager"]


# -- links left to the page -------------------------------------------------------------

# (link, address the view shows afterwards, whether it is still the same document)
VAULT_DOMAIN_LINKS = [
    pytest.param("link-subdomain", "https://app.vault.lockvale.test/", False, id="subdomain"),
    pytest.param("link-relative", "https://vault.lockvale.test/second.html", False,
                 id="relative"),
    pytest.param("link-fragment", "https://vault.lockvale.test/#items", True, id="fragment"),
]


@pytest.mark.parametrize("link_id, destination, same_document", VAULT_DOMAIN_LINKS)
def test_vault_domain_link_navigates_in_the_window(vault, stub_launchers, server_log, world,
                                                   link_id, destination, same_document):
    driver = vault.driver
    _, load_id = page_state(driver)

    click(driver, link_id)

    vault.wait_for_page(destination)
    if same_document:
        assert driver.execute_script("return window.lvLoadId") == load_id
    else:
        host = destination.split("/")[2]
        path = "/" + destination.split("/", 3)[3]
        assert server_log.requests(host=host, path=path), "the page came from the server"
        # The new document gets the hook as well, once its load has finished.
        wait_for_hooks(driver)
    assert launches_until_marker(vault, stub_launchers, world) == [], \
        "nothing on the vault domain is handed to the desktop"


def test_subdomain_page_is_served_for_its_own_host(vault):
    click(vault.driver, "link-subdomain")
    vault.wait_for_page("https://app.vault.lockvale.test/")
    assert vault.driver.find_element(By.ID, "served-host").text == "app.vault.lockvale.test"


def test_javascript_link_is_left_to_the_page(vault, stub_launchers, world):
    driver = vault.driver
    before = page_state(driver)
    watch_page_clicks(driver)

    click(driver, "link-javascript")

    wait_until(lambda: driver.execute_script("return window.lvJavascriptLinkRuns") == 1, 10,
               what="the javascript: link's script to run")
    assert page_clicks(driver) == ["link-javascript"], "the page's own listener saw the click"
    assert page_state(driver) == before
    assert launches_until_marker(vault, stub_launchers, world) == []


def test_link_without_address_is_left_to_the_page(vault, stub_launchers, world):
    driver = vault.driver
    before = page_state(driver)
    watch_page_clicks(driver)

    click(driver, "link-nohref")

    wait_until(lambda: page_clicks(driver) == ["link-nohref"], 10,
               what="the page's own listener to see the click")
    assert page_state(driver) == before
    assert launches_until_marker(vault, stub_launchers, world) == []


# -- window.open ---------------------------------------------------------------------------

def spy_calls(driver):
    """Calls that reached the page's own window.open (the spy the sample page installs
    while it loads, so before the hook wraps window.open)."""
    return driver.execute_script("return window.lvOpenSpyCalls")


def open_results(driver):
    return driver.execute_script("return window.lvOpenResults")


def test_window_open_of_external_address_returns_null_and_is_handed_off(
        vault, stub_launchers, server_log, world):
    driver = vault.driver
    handles = driver.window_handles
    before = page_state(driver)
    mark = server_log.mark()

    click(driver, "open-external")

    wait_for_launch(stub_launchers, "https://elsewhere.test/popup")
    assert open_results(driver) == [None], "window.open returned null to the page"
    assert spy_calls(driver) == [], "the page's previous window.open was not called"
    assert launches_until_marker(vault, stub_launchers, world) == \
        [["https://elsewhere.test/popup"]]
    assert page_state(driver) == before
    assert driver.window_handles == handles
    assert elsewhere_requests(server_log, world, mark) == []


# What one person's click in a page that is still loading opens with window.open: the
# addresses the page asks for, and what reaches the desktop.
EARLY_OPENS = [
    pytest.param([], ["https://elsewhere.test/early-open"], id="one-external-address"),
    # One press admits one address, however many windows the click handler asks for.
    pytest.param([f"https://elsewhere.test/flood{i}" for i in range(8)],
                 ["https://elsewhere.test/flood0"], id="one-click-many-opens"),
    # Schemes the desktop is never asked to open are refused without spending the press.
    pytest.param(["file:///etc/passwd", "javascript:alert(1)", "data:text/html,x",
                  "about:blank", "https://vault.lockvale.test/second.html",
                  "mailto:someone@example.test"],
                 ["mailto:someone@example.test"], id="only-the-desktops-schemes"),
]


@pytest.mark.parametrize("opens, handed_off", EARLY_OPENS)
def test_window_open_before_the_load_finished_goes_through_the_gate(
        vault, stub_launchers, server_log, world, opens, handed_off):
    """Until a page's load has finished the desktop hook is not in it, so its window.open
    reaches the engine as a request for a new window. That request goes through the
    navigation gate as well: an address outside the vault domain is handed to the desktop
    once, and no window opens. (A person's click, so the engine lets the page open a window
    at all.)"""
    driver = vault.driver
    handles = driver.window_handles
    mark = server_log.mark()
    page = world.vault_url + "/early-open.html" + (
        "?" + urllib.parse.urlencode([("open", address) for address in opens]) if opens else "")
    driver.execute_script("window.location.href = arguments[0]", page)
    # The held image has been asked for, so the button before it is in the document.
    server_log.wait_for_request(world.vault_host, "/vault.css?lv-delay=6000&early-open",
                                since=mark, timeout=20)

    real_input.click_at(vault, 300, 300)

    wait_for_launch(stub_launchers, handed_off[0])
    # WebDriver answers once the load has finished: the hook came after the click.
    assert driver.execute_script("return [window.lvHookedAtClick, window.lvOpened]") == \
        [False, [None] * max(len(opens), 1)]
    assert driver.current_url == page, "the window stayed on its page"
    assert driver.window_handles == handles
    assert launches_until_marker(vault, stub_launchers, world) == [[a] for a in handed_off]


# Buttons whose window.open call stays on the vault domain (or names no address): the
# hook passes the call, with its three arguments, to the page's previous window.open.
PASSED_ON_OPENS = [
    pytest.param("open-empty", ["<undefined>", "<undefined>", "<undefined>"], id="no-address"),
    pytest.param("open-vault",
                 ["https://vault.lockvale.test/second.html", "<undefined>", "<undefined>"],
                 id="vault-address"),
]


@pytest.mark.parametrize("button_id, arguments", PASSED_ON_OPENS)
def test_window_open_on_vault_domain_calls_the_previous_window_open(
        vault, stub_launchers, world, button_id, arguments):
    driver = vault.driver
    handles = driver.window_handles
    before = page_state(driver)

    click(driver, button_id)

    wait_until(lambda: spy_calls(driver), 10, what="the page's window.open to be called")
    assert spy_calls(driver) == [{"args": arguments, "receiverIsWindow": True}]
    assert page_state(driver) == before
    assert launches_until_marker(vault, stub_launchers, world) == []
    assert driver.window_handles == handles, "the request for a new window opens nothing"


# window.open called by page script (no click, so the engine's popup blocker has the last
# word on what the previous function does; what matters is whether it is reached).
# (arguments, what the page's previous window.open receives or None, address handed off)
SCRIPTED_OPENS = [
    pytest.param(["second.html"], ["second.html", "<undefined>", "<undefined>"], None,
                 id="relative-address"),
    pytest.param([""], ["", "<undefined>", "<undefined>"], None, id="empty-address"),
    pytest.param(["https://deep.app.vault.lockvale.test/x", "_blank", "popup"],
                 ["https://deep.app.vault.lockvale.test/x", "_blank", "popup"], None,
                 id="deep-subdomain-with-target-and-features"),
    pytest.param(["//elsewhere.test/popup?from=script"], None,
                 "https://elsewhere.test/popup?from=script", id="scheme-relative-external"),
    pytest.param(["https://xvault.lockvale.test/"], None, "https://xvault.lockvale.test/",
                 id="vault-host-as-tail-of-longer-name"),
    pytest.param(["mailto:someone@example.test"], None, "mailto:someone@example.test",
                 id="mailto"),
]


@pytest.mark.parametrize("arguments, passed_on, handed_off", SCRIPTED_OPENS)
def test_scripted_window_open_follows_the_vault_domain_rule(
        vault, stub_launchers, world, arguments, passed_on, handed_off):
    driver = vault.driver
    before = page_state(driver)

    returned = driver.execute_script(
        "const w = window.open(...arguments); return w === null ? 'null' : typeof w;",
        *arguments)

    expected_spy = [] if passed_on is None else [{"args": passed_on, "receiverIsWindow": True}]
    assert spy_calls(driver) == expected_spy
    if handed_off is not None:
        assert returned == "null"
        wait_for_launch(stub_launchers, handed_off)
    assert launches_until_marker(vault, stub_launchers, world) == \
        ([[handed_off]] if handed_off is not None else [])
    assert page_state(driver) == before


# -- frames ------------------------------------------------------------------------------------

def test_external_iframe_is_refused_and_handed_off(vault, stub_launchers, server_log, world):
    driver = vault.driver
    mark = server_log.mark()

    click(driver, "link-frame-page")

    vault.wait_for_page("https://vault.lockvale.test/frame.html")
    wait_for_launch(stub_launchers, "https://elsewhere.test/frame")
    # The vault frame beside it loads: frames on the vault domain are not refused.
    server_log.wait_for_request(world.vault_host, "/second.html", since=mark, timeout=15)
    assert launches_until_marker(vault, stub_launchers, world) == \
        [["https://elsewhere.test/frame"]]
    assert elsewhere_requests(server_log, world, mark) == [], \
        "the external frame's page is never fetched"
    assert driver.current_url == "https://vault.lockvale.test/frame.html"


# -- reloads and same-document navigations -----------------------------------------------------

def reload_by_driver(driver):
    driver.refresh()


def reload_by_page_script(driver):
    driver.execute_script("location.reload()")


def reload_twice(driver):
    driver.refresh()
    wait_for_hooks(driver)
    driver.refresh()


RELOADS = [
    pytest.param(reload_by_driver, id="webdriver-refresh"),
    pytest.param(reload_by_page_script, id="location-reload"),
    pytest.param(reload_twice, id="two-reloads"),
]


@pytest.mark.parametrize("reload", RELOADS)
def test_after_a_reload_the_hooks_are_present_once(vault, stub_launchers, world, reload):
    driver = vault.driver
    _, old_load_id = page_state(driver)

    reload(driver)

    wait_until(lambda: driver.execute_script("return window.lvLoadId") not in (None, old_load_id),
               30, what="a new document")
    vault.wait_for_page(world.vault_start_page)
    wait_for_hooks(driver)
    before = page_state(driver)
    time.sleep(0.5)  # a second evaluation for the same load would have run by now
    assert installed_hooks(driver) == [1, 1], "one link hook and one window.open wrapper"

    click(driver, "link-external")

    wait_for_launch(stub_launchers, "https://elsewhere.test/page")
    assert launches_until_marker(vault, stub_launchers, world) == \
        [["https://elsewhere.test/page"]], "one external click, exactly one launch"
    assert page_state(driver) == before

    click(driver, "open-external")
    wait_for_launch(stub_launchers, "https://elsewhere.test/popup")
    assert open_results(driver) == [None], "the new document's window.open is wrapped too"
    assert spy_calls(driver) == []


def test_same_document_navigation_keeps_a_single_hook(vault, stub_launchers, world):
    driver = vault.driver
    click(driver, "link-fragment")
    vault.wait_for_page("https://vault.lockvale.test/#items")
    driver.execute_script("history.pushState({}, '', '/pushed-state')")
    vault.wait_for_page("https://vault.lockvale.test/pushed-state")
    assert installed_hooks(driver) == [1, 1]

    click(driver, "link-external")

    wait_for_launch(stub_launchers, "https://elsewhere.test/page")
    assert launches_until_marker(vault, stub_launchers, world) == \
        [["https://elsewhere.test/page"]]
    assert driver.current_url == "https://vault.lockvale.test/pushed-state"


# -- script navigations to other schemes -------------------------------------------------------

# Addresses the desktop must not be asked to open: refused in the window, handed to nobody.
# (The engine itself already stops a web page's navigation to file: before the program's
# gate is asked; those cases guard the outcome, the others reach the gate's scheme filter.)
NOT_FOR_THE_DESKTOP = [
    pytest.param("file:///etc/passwd", id="file"),
    pytest.param("file://localhost/etc/hostname", id="file-with-host"),
    pytest.param("lvtest-handler:run?payload=1", id="custom-scheme"),
    pytest.param("about:blank", id="about-blank"),
    pytest.param("ftp://elsewhere.test/file", id="ftp"),
]


@pytest.mark.parametrize("address", NOT_FOR_THE_DESKTOP)
def test_navigation_to_a_non_desktop_scheme_is_refused_and_not_handed_off(
        vault, stub_launchers, world, address):
    driver = vault.driver
    before = page_state(driver)

    driver.execute_script("window.location.href = arguments[0]", address)

    assert launches_until_marker(vault, stub_launchers, world) == []
    assert page_state(driver) == before


# Script navigations that the desktop is asked to open: the stub gets the address in the
# form the URL parser serializes it.
HANDED_OFF_SCRIPT_NAVIGATIONS = [
    pytest.param("https://elsewhere.test/page?q=1", "https://elsewhere.test/page?q=1",
                 id="https"),
    pytest.param("http://Elsewhere.TEST:80/a/../b", "http://elsewhere.test/b",
                 id="http-normalized"),
    pytest.param("tel:+4930123456", "tel:+4930123456", id="tel"),
    pytest.param("https://vault.lockvale.test.elsewhere.test/",
                 "https://vault.lockvale.test.elsewhere.test/",
                 id="vault-host-followed-by-more-labels"),
    pytest.param("https://vault.lockvale.test@elsewhere.test/",
                 "https://vault.lockvale.test@elsewhere.test/",
                 id="user-name-spelling-the-vault-host"),
    pytest.param("https://lockvale.test/", "https://lockvale.test/", id="parent-domain"),
]


@pytest.mark.parametrize("address, serialized", HANDED_OFF_SCRIPT_NAVIGATIONS)
def test_script_navigation_off_the_vault_domain_is_handed_off(
        vault, stub_launchers, server_log, world, address, serialized):
    driver = vault.driver
    before = page_state(driver)
    mark = server_log.mark()

    driver.execute_script("window.location.href = arguments[0]", address)

    wait_for_launch(stub_launchers, serialized)
    assert launches_until_marker(vault, stub_launchers, world) == [[serialized]]
    assert page_state(driver) == before
    off_domain = [e for e in server_log.entries()[mark:] if e["host"] != world.vault_host]
    assert off_domain == [], "nothing outside the vault host is fetched"


# -- a launcher that takes its time ------------------------------------------------------------

def test_window_answers_while_the_launcher_still_runs(vault, stub_launchers, world):
    stub_launchers.add("xdg-open", sleep=HANGING_LAUNCHER_SECONDS)
    driver = vault.driver
    first_count = driver.execute_script("return window.lvCounter")

    click(driver, "link-external")
    launch = wait_for_launch(stub_launchers, "https://elsewhere.test/page")

    started = time.monotonic()
    driver.execute_script("return window.lvCounter")
    round_trip = time.monotonic() - started
    assert processes.is_running(launch["pid"]), \
        "the launcher was still running when the page answered"
    assert round_trip < RESPONSIVE_BOUND, \
        f"a script round trip took {round_trip:.1f} s while the launcher ran"
    # The page's own timers keep running: its counter moves on (waited for, since a busy
    # machine may not have run the page's timer yet).
    wait_until(lambda: driver.execute_script("return window.lvCounter") > first_count,
               RESPONSIVE_BOUND * 2, what="the page's counter to move on while the launcher runs")
    assert processes.is_running(launch["pid"])

    # The window still navigates on the vault domain while the launcher runs.
    click(driver, "link-relative")
    vault.wait_for_page("https://vault.lockvale.test/second.html", timeout=RESPONSIVE_BOUND * 2)
    assert processes.is_running(launch["pid"])
    assert launched_addresses(stub_launchers) == [["https://elsewhere.test/page"]]


# -- hand-offs never wait on each other ------------------------------------------------------

# How long a launcher takes that runs the browser in the foreground.
SLOW_LAUNCHER_SECONDS = 10
# Far below the slow launcher's 10 s: a second hand-off that waited for it would miss it.
SECOND_HAND_OFF_BOUND = 2.0
WINDOW_ANSWER_BOUND = 1.0


def timed_round_trip(driver):
    started = time.monotonic()
    driver.execute_script("return window.lvCounter")
    return time.monotonic() - started


def reaped(pid):
    """Gone from the process table: neither running nor a zombie left unwaited-for."""
    return not os.path.exists(f"/proc/{pid}")


def test_a_slow_launcher_holds_back_neither_the_next_address_nor_the_window(
        vault, stub_launchers, world):
    stub_launchers.add("xdg-open", sleep=SLOW_LAUNCHER_SECONDS)
    driver = vault.driver
    first_address = "https://elsewhere.test/slow-first"
    second_address = "https://elsewhere.test/slow-second"

    driver.execute_script("window.location.href = arguments[0]", first_address)
    first = wait_for_launch(stub_launchers, first_address)
    time.sleep(0.5)
    asked = time.monotonic()
    driver.execute_script("window.location.href = arguments[0]", second_address)
    second = wait_until(
        lambda: next((c for c in stub_launchers.calls() if c["args"] == [second_address]), None),
        HAND_OFF_TIMEOUT, interval=0.02, what="the second launcher")
    took = time.monotonic() - asked

    assert processes.is_running(first["pid"]), "the second started while the first still ran"
    assert took < SECOND_HAND_OFF_BOUND, f"the second launcher started {took:.1f} s after its navigation"

    # The window answers throughout, until the first launcher has ended.
    round_trips = []
    deadline = time.monotonic() + SLOW_LAUNCHER_SECONDS + 10
    while processes.is_running(first["pid"]) and time.monotonic() < deadline:
        round_trips.append(timed_round_trip(driver))
        time.sleep(0.2)
    assert max(round_trips) < WINDOW_ANSWER_BOUND, f"slowest round trip {max(round_trips):.2f} s"
    # Both were children of the program and were waited for: no zombie is left.
    assert first["ppid"] == second["ppid"] == vault.pid
    wait_until(lambda: reaped(first["pid"]), 10, what="the slow launcher to be reaped")
    wait_until(lambda: reaped(second["pid"]), 10, what="the second launcher to be reaped")
    assert not [p for p in processes.children_of(vault.pid) if not processes.is_running(p)], \
        "a zombie child of the program"


LOG_DOMAIN = "lockvale-desktop"


@pytest.mark.parametrize("debug_domain", [LOG_DOMAIN, None], ids=["debug-domain-on", "debug-domain-off"])
def test_a_refusal_and_a_dropped_duplicate_each_leave_one_debug_line(
        tray_host, start_session, program_env, stub_launchers, world, tmp_path, debug_domain):
    env = {k: v for k, v in program_env.items() if k != "G_MESSAGES_DEBUG"}
    if debug_domain:
        env["G_MESSAGES_DEBUG"] = debug_domain
    session = start_session(env=env)
    session.wait_for_page(world.vault_start_page)
    address = "https://elsewhere.test/logged"

    session.driver.execute_script("window.location.href = arguments[0]", address)
    wait_for_launch(stub_launchers, address)
    session.driver.execute_script("window.location.href = arguments[0]", address)  # within 2 s
    assert launches_until_marker(session, stub_launchers, world) == [[address]]

    output = (tmp_path / "webdriver-0.log").read_text(errors="replace")
    lines = [line for line in output.splitlines() if address in line]
    if debug_domain is None:
        assert lines == [], "nothing is printed without the debug domain"
        return
    refused = f"navigation to {address} refused: outside the vault domain; "
    assert len(lines) == 2, lines
    assert lines[0].endswith(refused + "handed to the desktop"), lines
    assert lines[1].endswith(refused + "not handed to the desktop: the same address was handed off "
                                       "less than 2 s ago"), lines
    assert all(LOG_DOMAIN + "-DEBUG" in line for line in lines), lines


# -- a user gesture admits one hand-off -----------------------------------------------------

SUB_FRAMES_PAGE = "https://app.vault.lockvale.test/frames.html"
CLICK_FRAME_PREFIX = "https://elsewhere.test/frame?click-frame="


def open_page(session, address):
    session.driver.get(address)
    session.wait_for_page(address)
    wait_for_hooks(session.driver)


def test_one_click_that_adds_forty_external_frames_starts_at_most_one_launcher(
        lockvale, stub_launchers, world):
    driver = lockvale.driver
    open_page(lockvale, SUB_FRAMES_PAGE)

    real_input.click(lockvale, driver.find_element(By.ID, "add-frames"))

    wait_until(lambda: driver.execute_script("return window.lvFramesAdded") == 40, 10,
               what="the click handler to add its frames")
    launched = launches_until_marker(lockvale, stub_launchers, world)
    from_frames = [args for args in launched if args[0].startswith(CLICK_FRAME_PREFIX)]
    assert len(from_frames) <= 1, f"one click started {len(from_frames)} launchers"
    assert launched == from_frames, "nothing else was handed off"


# A person's click on an external link still opens it, once: on the vault page and on a
# subdomain page.
REAL_CLICKS = [
    pytest.param("https://vault.lockvale.test/", "link-external", "https://elsewhere.test/page",
                 id="vault-page"),
    pytest.param(SUB_FRAMES_PAGE, "external-link", "https://elsewhere.test/page?from=sub",
                 id="subdomain-page"),
]


@pytest.mark.parametrize("page, link_id, address", REAL_CLICKS)
def test_a_real_click_on_an_external_link_hands_off_exactly_once(
        lockvale, stub_launchers, world, page, link_id, address):
    open_page(lockvale, page)
    before = page_state(lockvale.driver)

    real_input.click(lockvale, lockvale.driver.find_element(By.ID, link_id))

    wait_for_launch(stub_launchers, address)
    assert launches_until_marker(lockvale, stub_launchers, world) == [[address]]
    assert page_state(lockvale.driver) == before
