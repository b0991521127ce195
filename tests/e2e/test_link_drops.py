"""Drags that carry web addresses, not files, stay the page's: a link dragged within the
page into a text field, and an address dragged in from another program, reach the page as
the engine delivers them; only a drag that names local files is taken from the page and
reported as window events. Real XDND drags with real pointer input."""

import time

import pytest

from harness.homes import start_on_vault
from harness.waiting import wait_until
from test_input import DRAG_EVENTS, LISTEN_ALL, QUIET_SECONDS, DragSource, Page, named, received, xdotool

LINK_ADDRESS = "https://vault.lockvale.test/items?id=4"
# Points of the view over drops.html.
OVER_LINK = (170, 40)
OVER_FIELD = (320, 230)


class DropsPage(Page):
    def open_drops(self):
        address = self.world.vault_url + "/drops.html"
        self.driver.get(address)
        self.session.wait_for_page(address)
        assert self.driver.execute_async_script(LISTEN_ALL, DRAG_EVENTS) is True

    def drops(self):
        return self.driver.execute_script("return window.lvDrops")

    def field(self):
        return self.driver.execute_script("return document.getElementById('field').value")

    def drag_within(self, start, end):
        """Presses the primary button at `start` and moves to `end` in small steps, as a
        hand does, so the engine starts its own drag, then lets go there."""
        x, y = self.view_origin()
        self.move_to(start)
        xdotool("mousedown", 1)
        steps = 12
        for i in range(1, steps + 1):
            xdotool("mousemove", x + start[0] + (end[0] - start[0]) * i // steps,
                    y + start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.15)
        for dx in (3, -3, 3, 0):
            xdotool("mousemove", x + end[0] + dx, y + end[1])
            time.sleep(0.3)
        xdotool("mouseup", 1)


@pytest.fixture(scope="class")
def page(tmp_path_factory, binary, world):
    with start_on_vault(binary, world, tmp_path_factory.mktemp("drops")) as session:
        try:
            yield DropsPage(session, world)
        finally:
            xdotool("mousemove", 0, 0)


def wait_for_drop(page):
    return wait_until(page.drops, 15, what="the drop to reach the page")


class TestAddressDrops:
    def test_a_link_dragged_into_a_text_field_lands_in_the_field(self, page):
        page.open_drops()
        page.drag_within(OVER_LINK, OVER_FIELD)
        (drop,) = wait_for_drop(page)
        assert drop["target"] == "field"
        assert drop["uriList"] == LINK_ADDRESS and drop["files"] == 0
        wait_until(lambda: page.field() == LINK_ADDRESS, 10, what="the field to take the address")
        time.sleep(QUIET_SECONDS)
        assert received(page.driver) == [], "no window drag events for an address"
        assert page.driver.current_url == page.world.vault_url + "/drops.html"

    def test_an_address_from_another_program_reaches_the_page(self, page):
        address = "https://elsewhere.test/page?q=a%20b"
        page.open_drops()
        source = DragSource("uris", address)
        try:
            x, y = page.view_origin()
            source.drag_to(x + OVER_FIELD[0], y + OVER_FIELD[1])
            (drop,) = wait_for_drop(page)
        finally:
            source.close()
        assert drop["uriList"].strip() == address and drop["files"] == 0  # a list ends its lines with CRLF
        time.sleep(QUIET_SECONDS)
        assert received(page.driver) == []

    def test_files_among_addresses_are_taken_and_only_they_are_reported(self, page):
        page.open_drops()
        source = DragSource("uris", "https://elsewhere.test/page", "file:///tmp/lockvale%20mixed.txt",
                            "FILE://localhost/tmp/second.txt")
        try:
            x, y = page.view_origin()
            source.drag_to(x + OVER_FIELD[0], y + OVER_FIELD[1])
            wait_until(lambda: named(received(page.driver), "window:drop"), 15,
                       what="the drop to reach the listening page as a window event")
        finally:
            source.close()
        (drop,) = named(received(page.driver), "window:drop")
        assert drop["payload"]["paths"] == ["/tmp/lockvale mixed.txt", "/tmp/second.txt"]
        time.sleep(QUIET_SECONDS)
        assert page.drops() == [], "the page never receives a drop that carries files"
        assert page.field() == ""
