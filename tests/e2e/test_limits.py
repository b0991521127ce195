"""Hostile input stays bounded: what a page or a local process can make the program do by
flooding it, and that the window keeps answering meanwhile.

- Hand-offs of user gestures: a held key (X autorepeat, real input) hands off one address,
  typing hands off at most six in ten seconds, six clicks on six links all go.
"""

import time

from selenium.webdriver.common.by import By

from harness import real_input
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
KEYS_PAGE = "https://app.vault.lockvale.test/keys.html"
KEY_PREFIX = "https://elsewhere.test/key?n="
LINK_PREFIX = "https://elsewhere.test/link?n="
GESTURE_HAND_OFF_BOUND = 6  # in ten seconds
HAND_OFF_TIMEOUT = 20


def open_page(session, address):
    session.driver.get(address)
    session.wait_for_page(address)


def launched_with(stubs, prefix):
    return [call["args"][0] for call in stubs.calls() if call["args"] and call["args"][0].startswith(prefix)]


def settled_launches(stubs, prefix, quiet=1.5):
    """The launches of `prefix` once no new one has come for `quiet` seconds."""
    seen, since = None, time.monotonic()
    while True:
        now = launched_with(stubs, prefix)
        if now != seen:
            seen, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return seen
        time.sleep(0.2)


def focus_window(session, xscreen):
    window = xscreen.wait_for_window(session.pid, title=TITLE)
    real_input.xdotool("windowfocus", "--sync", window.id)


class TestGestureHandOffs:
    def test_a_key_held_for_three_seconds_hands_off_one_address(self, lockvale, stub_launchers,
                                                                xscreen):
        open_page(lockvale, KEYS_PAGE)
        focus_window(lockvale, xscreen)
        real_input.xdotool("keydown", "x")
        try:
            time.sleep(3)
        finally:
            real_input.xdotool("keyup", "x")
        # The autorepeat reached the page: every repeat asked for an address.
        assert lockvale.driver.execute_script("return window.lvKeydowns") >= 10
        assert settled_launches(stub_launchers, KEY_PREFIX) == [KEY_PREFIX + "1"]

    def test_typing_hands_off_at_most_the_bound(self, lockvale, stub_launchers, xscreen):
        open_page(lockvale, KEYS_PAGE)
        focus_window(lockvale, xscreen)
        real_input.xdotool("type", "--delay", "120", "abcdefghijkl")
        assert lockvale.driver.execute_script("return window.lvKeydowns") == 12
        launched = settled_launches(stub_launchers, KEY_PREFIX)
        assert launched == [KEY_PREFIX + str(n) for n in range(1, GESTURE_HAND_OFF_BOUND + 1)]

    def test_six_links_clicked_in_a_row_all_open(self, lockvale, stub_launchers):
        open_page(lockvale, KEYS_PAGE)
        started = time.monotonic()
        for n in range(1, 7):
            real_input.click(lockvale, lockvale.driver.find_element(By.ID, f"link-{n}"))
        assert time.monotonic() - started < 10
        wanted = [LINK_PREFIX + str(n) for n in range(1, 7)]
        wait_until(lambda: sorted(launched_with(stub_launchers, LINK_PREFIX)) == wanted,
                   HAND_OFF_TIMEOUT, what="six launches")
