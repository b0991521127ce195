"""The vault page survives what happens to its web process: a killed process is replaced
and the page reloaded with its stored data, and a process that keeps dying stops the
automatic reloads in favour of a message with a Reload button."""

import os
import subprocess
import time
import urllib.parse

from harness import real_input
from harness.processes import is_running, web_processes
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
RECOVER_PAGE = "/recover.html"
# The notice lies over the top edge of the view; this band of the window shows it.
BAND_HEIGHT = 24


def kill_web_process(pid):
    victims = wait_until(lambda: web_processes(pid), 15, what="the program's web process")
    for victim in victims:
        os.kill(victim, 9)
    wait_until(lambda: not any(is_running(v) for v in victims), 10, what="the web process to end")


def recovered_reports(server_log, world, since):
    """The local storage values the recovery page reported on each of its loads."""
    reports = []
    for entry in server_log.requests(since=since, host=world.vault_host):
        parts = urllib.parse.urlsplit(entry["path"])
        if parts.path == "/recovered":
            reports.append(urllib.parse.parse_qs(parts.query).get("stored", [""])[0])
    return reports


def open_recovery_page(lockvale, world, server_log):
    driver = lockvale.driver
    driver.get(world.vault_url + RECOVER_PAGE)
    lockvale.wait_for_page(world.vault_url + RECOVER_PAGE)
    driver.execute_script("localStorage.setItem('lvRecover', 'kept-across-crashes')")


def kill_and_wait_for_reload(lockvale, server_log, world):
    since = server_log.mark()
    kill_web_process(lockvale.pid)
    wait_until(lambda: recovered_reports(server_log, world, since), 20,
               what="the recovery page to load again")
    return recovered_reports(server_log, world, since)


def warning_share(window):
    """How much of the top band of the window has the warning's warm tint (in the default
    theme a pale beige; the crashed view is neutral grey, the sample vault blue-grey)."""
    geometry = window.geometry()
    image = window.window.get_image(0, 0, geometry.width, BAND_HEIGHT, 2, 0xFFFFFFFF)
    data = image.data
    pixels = len(data) // 4
    warm = 0
    for i in range(0, len(data), 4):
        b, g, r = data[i], data[i + 1], data[i + 2]
        if r > 180 and r - b >= 12:
            warm += 1
    return warm / pixels


def press_enter(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "--window", str(window.id), "Return"], check=True,
                   timeout=10)


class TestWebProcessRecovery:
    def test_killed_web_process_brings_the_same_page_back_with_its_storage(
            self, lockvale, world, server_log):
        open_recovery_page(lockvale, world, server_log)
        since = server_log.mark()

        reports = kill_and_wait_for_reload(lockvale, server_log, world)

        assert reports == ["kept-across-crashes"]
        assert server_log.requests(since=since, host=world.vault_host, path=RECOVER_PAGE), \
            "the page the view showed is loaded again, not the start page"
        assert is_running(lockvale.pid)

    def test_fourth_crash_in_a_minute_asks_and_reload_brings_the_page_back(
            self, lockvale, world, server_log, xscreen):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        open_recovery_page(lockvale, world, server_log)
        assert warning_share(window) < 0.05, "no notice while the page is alive"

        for _ in range(3):
            assert kill_and_wait_for_reload(lockvale, server_log, world) == \
                ["kept-across-crashes"]

        since = server_log.mark()
        kill_web_process(lockvale.pid)
        wait_until(lambda: warning_share(window) > 0.5, 15, what="the Reload notice to show")
        time.sleep(3)
        assert recovered_reports(server_log, world, since) == [], \
            "no fourth automatic reload within the minute"

        press_enter(window)
        wait_until(lambda: recovered_reports(server_log, world, since), 20,
                   what="Reload to load the page again")
        assert recovered_reports(server_log, world, since) == ["kept-across-crashes"]
        wait_until(lambda: warning_share(window) < 0.05, 15, what="the notice to go away")
        assert is_running(lockvale.pid)


# -- a page that asks for hand-offs in a loop ---------------------------------------------

FLOOD_PAGE = "/flood.html"
FLOOD_PREFIX = "https://elsewhere.test/frame?flood="
CLICKED = [f"https://elsewhere.test/click-{n}" for n in range(1, 7)]
# A script round trip while the page floods the gate; the GUI thread never waits for a
# launcher, so this is far from what a blocked thread would show.
RESPONSIVE_BOUND = 1.0


def timed_script(driver):
    started = time.monotonic()
    driver.execute_script("return window.lvCounter")
    return time.monotonic() - started


class TestHandOffFlood:
    def test_frame_flood_starts_at_most_five_launchers_while_every_click_opens(
            self, lockvale, world, stub_launchers):
        driver = lockvale.driver
        driver.get(world.vault_url + FLOOD_PAGE)
        lockvale.wait_for_page(world.vault_url + FLOOD_PAGE)
        wait_until(lambda: driver.execute_script("return window._lvDesktopHooked === true"),
                   15, what="the desktop hook to be installed")

        round_trips = []
        driver.execute_script("lvStartFlood()")
        clicks_started = time.monotonic()
        for n in range(1, 7):
            # Clicks through the X server: the program counts only those as the user's.
            real_input.click(lockvale, driver.find_element("id", f"click-{n}"))
            round_trips.append(timed_script(driver))
        clicks_took = time.monotonic() - clicks_started
        while driver.execute_script("return window.lvFloodSent") < 50:
            round_trips.append(timed_script(driver))
            time.sleep(0.1)

        stub_launchers.wait_for_calls(len(CLICKED) + 1, timeout=20)
        time.sleep(3)  # anything still queued would show up by now
        addresses = [call["args"][0] for call in stub_launchers.calls()]
        flood = [a for a in addresses if a.startswith(FLOOD_PREFIX)]
        clicked = [a for a in addresses if not a.startswith(FLOOD_PREFIX)]

        assert clicks_took < 10, "the six clicks happened within ten seconds"
        assert sorted(clicked) == sorted(CLICKED), "every clicked link opened, once"
        assert 1 <= len(flood) <= 5, f"the frame flood started {len(flood)} launchers"
        assert max(round_trips) < RESPONSIVE_BOUND, \
            f"slowest script round trip {max(round_trips):.2f} s"
