"""The vault page survives what happens to its web process: a killed process is replaced
and the page reloaded with its stored data, and a process that keeps dying stops the
automatic reloads in favour of a message with a Reload button."""

import os
import subprocess
import time
import urllib.parse

from harness.processes import descendants_of, is_running
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
RECOVER_PAGE = "/recover.html"
# The notice lies over the top edge of the view; this band of the window shows it.
BAND_HEIGHT = 24


def web_processes(pid):
    found = []
    for child in descendants_of(pid):
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().startswith("WebKitWebProces") and is_running(child):
                    found.append(child)
        except OSError:
            continue
    return found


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
