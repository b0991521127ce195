"""Mouse input on the web view with real X input: the back and forward side buttons,
files dropped onto the view, and the drag-region attribute."""

import json
import os
import subprocess
import sys
import time

import pytest

from harness import xwin
from harness.bridge import invoke
from harness.homes import start_on_vault
from harness.real_input import pointer_to, xdotool
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
HERE = os.path.dirname(os.path.abspath(__file__))
DRAG_SOURCE = os.path.join(HERE, "harness", "drag_source.py")

# Points of the view over the sample page's bands (input.html).
OVER_REGION = (300, 60)
OVER_SWITCHED_OFF_REGION = (50, 150)  # on its first word, "switched"
OVER_TEXT = (300, 300)
QUIET_SECONDS = 1.5  # how long a test waits for something that must not happen

DRAG_EVENTS = ["window:drag-enter", "window:drag-over", "window:drop", "window:drag-leave"]
LISTEN_ALL = """
const done = arguments[arguments.length - 1];
window.lvEvents = [];
Promise.all(arguments[0].map(name => window.__lockvale.listen(name, e => window.lvEvents.push(e))))
  .then(() => done(true), error => done(String(error)));
"""



class Page:
    """The program showing input.html, and the view's place on the screen."""

    def __init__(self, session, world):
        self.session = session
        self.driver = session.driver
        self.world = world

    def url(self, query=""):
        return self.world.vault_url + "/input.html" + query

    def open(self, *queries):
        """Opens each page in turn, so they become the view's history; starts a fresh log."""
        for query in queries:
            self.driver.get(self.url(query))
            self.session.wait_for_page(self.url(query))
        self.driver.execute_script("sessionStorage.clear()")

    def log(self):
        return json.loads(self.driver.execute_script(
            "return sessionStorage.getItem('lvInputLog') || '[]'"))

    def entries(self, *types):
        return [e for e in self.log() if e["type"] in types]

    def wait_for_entries(self, count, *types):
        return wait_until(lambda: len(self.entries(*types)) >= count and self.entries(*types),
                          10, what=f"{count} {'/'.join(types)} events on the page")

    def view_origin(self):
        with xwin.XScreen() as screen:
            geometry = screen.wait_for_window(self.session.pid, title=TITLE).geometry()
        return geometry.x, geometry.y

    def move_to(self, point):
        x, y = self.view_origin()
        pointer_to(x + point[0], y + point[1])
        # The pointer's own motion events settle before a button is pressed.
        time.sleep(0.2)

    def invoke(self, key):
        return invoke(self.driver, key)


@pytest.fixture(scope="class")
def page(tmp_path_factory, binary, world):
    with start_on_vault(binary, world, tmp_path_factory.mktemp("input")) as session:
        try:
            yield Page(session, world)
        finally:
            xdotool("mousemove", 0, 0)


# -- the back and forward side buttons ------------------------------------------------------

def synthetic(entry, type_, button, buttons, at):
    """Checks one side-button event against what the page must be given."""
    assert entry["type"] == type_
    assert entry["isTrusted"] is False, "the engine's own event, not the shell's"
    assert (entry["button"], entry["buttons"], entry["detail"]) == (button, buttons, 1)
    for name in ("x", "clientX", "pageX", "layerX"):
        assert entry[name] == at[0], name
    for name in ("y", "clientY", "pageY", "layerY"):
        assert entry[name] == at[1], name
    assert entry["screenX"] == entry["windowScreenX"] + at[0]
    assert entry["screenY"] == entry["windowScreenY"] + at[1]
    assert entry["bubbles"] and entry["cancelable"] and entry["composed"] and entry["viewIsWindow"]
    assert entry["target"] == "text"


class TestSideButtons:
    def test_back_button_gives_the_page_button_3_then_goes_back(self, page):
        page.open("?page=1", "?page=2")
        page.move_to(OVER_TEXT)
        xdotool("click", 8)
        page.session.wait_for_page(page.url("?page=1"))
        down, up = page.wait_for_entries(2, "mousedown", "mouseup")
        synthetic(down, "mousedown", 3, 8, OVER_TEXT)
        synthetic(up, "mouseup", 3, 0, OVER_TEXT)
        assert down["page"] == up["page"] == "?page=2"
        assert not any(e["ctrlKey"] or e["shiftKey"] or e["altKey"] or e["metaKey"] for e in (down, up))
        # The engine saw neither the press nor the release.
        assert len(page.entries("mousedown", "mouseup")) == 2

    def test_forward_button_gives_the_page_button_4_then_goes_forward(self, page):
        page.open("?page=1", "?page=2")
        page.driver.back()
        page.session.wait_for_page(page.url("?page=1"))
        page.move_to(OVER_TEXT)
        xdotool("click", 9)
        page.session.wait_for_page(page.url("?page=2"))
        down, up = page.wait_for_entries(2, "mousedown", "mouseup")
        synthetic(down, "mousedown", 4, 16, OVER_TEXT)
        synthetic(up, "mouseup", 4, 0, OVER_TEXT)
        assert down["page"] == up["page"] == "?page=1"

    @pytest.mark.parametrize("side_button", [8, 9])
    def test_a_cancelled_mouseup_stays_on_the_page(self, page, side_button):
        page.open("?page=1", "?page=2&cancel", "?page=3")
        page.driver.back()
        page.session.wait_for_page(page.url("?page=2&cancel"))
        page.move_to(OVER_TEXT)
        xdotool("click", side_button)
        (up,) = page.wait_for_entries(1, "mouseup")
        assert up["defaultPrevented"] and up["button"] == side_button - 5
        time.sleep(QUIET_SECONDS)
        assert page.driver.current_url == page.url("?page=2&cancel")

    @pytest.mark.parametrize("key,member", [
        ("ctrl", "ctrlKey"), ("shift", "shiftKey"), ("alt", "altKey"), ("super", "metaKey")])
    def test_held_buttons_and_modifiers_are_reported(self, page, key, member):
        # The primary button stays down across the side button's click: `buttons` counts
        # both while the side button is held, the primary alone after its release.
        page.open("?page=1", "?page=2&cancel")
        page.move_to(OVER_TEXT)
        xdotool("keydown", key)
        try:
            xdotool("mousedown", 1)
            xdotool("click", 8)
            xdotool("mouseup", 1)
        finally:
            xdotool("keyup", key)
        page.wait_for_entries(4, "mousedown", "mouseup")
        side = [e for e in page.log() if e["button"] == 3]
        assert [(e["type"], e["buttons"]) for e in side] == [("mousedown", 9), ("mouseup", 1)]
        modifiers = {"ctrlKey", "shiftKey", "altKey", "metaKey"}
        for entry in side:
            assert entry[member] is True
            assert not any(entry[other] for other in modifiers - {member})
        assert page.driver.current_url == page.url("?page=2&cancel")

    @pytest.mark.parametrize("x_button,dom_button", [(1, 0), (2, 1)])
    def test_other_buttons_reach_the_engine_unchanged(self, page, x_button, dom_button):
        page.open("?page=1", "?page=2")
        page.move_to(OVER_TEXT)
        xdotool("click", x_button)
        down, up = page.wait_for_entries(2, "mousedown", "mouseup")
        assert [(e["type"], e["button"], e["isTrusted"]) for e in (down, up)] == [
            ("mousedown", dom_button, True), ("mouseup", dom_button, True)]
        time.sleep(QUIET_SECONDS)
        assert page.driver.current_url == page.url("?page=2")


# -- files dropped onto the view ------------------------------------------------------------

class DragSource:
    """drag_source.py in its own process, its window at the screen's top left corner."""

    def __init__(self, kind, *values):
        self.process = subprocess.Popen([sys.executable, DRAG_SOURCE, kind, *values],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().strip()
        if line != "ready":
            self.process.kill()
            raise AssertionError(f"the drag source did not start: {line!r} "
                                 f"{self.process.stderr.read()}")

    def drag_to(self, x, y):
        """A real drag with the primary button, from the source's window to (x, y)."""
        start = (100, 50)
        pointer_to(*start)
        time.sleep(0.3)
        xdotool("mousedown", 1)
        steps = 12
        for i in range(1, steps + 1):
            xdotool("mousemove", start[0] + (x - start[0]) * i // steps,
                    start[1] + (y - start[1]) * i // steps)
            time.sleep(0.15)
        # Some motion inside the view, so the engine asks for the drag's data.
        for dx in (3, -3, 3, 0):
            xdotool("mousemove", x + dx, y)
            time.sleep(0.3)
        time.sleep(0.5)
        xdotool("mouseup", 1)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)


def received(driver):
    return driver.execute_script("return window.lvEvents")


def named(events, name):
    return [e for e in events if e["event"] == name]


class TestFileDrops:
    def test_a_dropped_file_goes_to_the_window_not_to_the_page(self, page):
        page.open("?drop")
        assert page.driver.execute_async_script(LISTEN_ALL, DRAG_EVENTS) is True
        source = DragSource("uris", "file:///tmp/lockvale%20drop/caf%C3%A9%20notes.txt",
                            "file:///tmp/second%25.txt")
        try:
            x, y = page.view_origin()
            source.drag_to(x + 400, y + 300)
            wait_until(lambda: named(received(page.driver), "window:drop"), 15,
                       what="the drop to reach the listening page")
        finally:
            source.close()
        events = received(page.driver)
        paths = ["/tmp/lockvale drop/caf\u00e9 notes.txt", "/tmp/second%.txt"]
        (drop,) = named(events, "window:drop")
        assert drop["payload"]["paths"] == paths
        assert drop["payload"]["position"] == {"x": 400, "y": 300}
        enters = named(events, "window:drag-enter")
        assert enters and all(e["payload"]["paths"] == paths for e in enters)
        assert events.index(enters[0]) < events.index(drop)
        time.sleep(QUIET_SECONDS)
        # The page saw the drag pass, never the drop; nothing was opened.
        assert page.entries("dragenter")
        assert not page.entries("drop")
        assert page.driver.current_url == page.url("?drop")
        assert not named(received(page.driver), "window:drag-leave")

    def test_a_drag_without_a_uri_list_is_left_to_the_page(self, page):
        page.open("?text")
        assert page.driver.execute_async_script(LISTEN_ALL, DRAG_EVENTS) is True
        source = DragSource("text", "dragged words")
        try:
            x, y = page.view_origin()
            source.drag_to(x + 400, y + 300)
            (drop,) = page.wait_for_entries(1, "drop")
        finally:
            source.close()
        assert drop["text"] == "dragged words"
        time.sleep(QUIET_SECONDS)
        assert received(page.driver) == []


# -- the drag-region attribute -------------------------------------------------------------

@pytest.fixture(scope="class")
def managed_page(tmp_path_factory, binary, world):
    """The program on a screen with a window manager (Openbox): maximising needs one."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        with start_on_vault(binary, world, tmp_path_factory.mktemp("regions")) as session:
            try:
                yield Page(session, world)
            finally:
                xdotool("mousemove", 0, 0)
    finally:
        manager.terminate()
        manager.wait(timeout=10)


def is_maximized(page):
    reply = page.invoke("window/is_maximized")
    assert reply["ok"], reply
    return reply["value"]


def press_and_sweep(page, start):
    """Presses the primary button at start and drags across the bands below it."""
    page.move_to(start)
    xdotool("mousedown", 1)
    x, y = page.view_origin()
    for dx, dy in ((100, 10), (300, 150), (500, 250)):
        xdotool("mousemove", x + start[0] + dx, y + start[1] + dy)
        time.sleep(0.1)
    xdotool("mouseup", 1)
    time.sleep(0.3)


def selection(page):
    return page.driver.execute_script("return window.getSelection().toString()")


class TestDragRegions:
    def test_double_click_toggles_maximised(self, managed_page):
        page = managed_page
        page.open("?regions")
        assert is_maximized(page) is False
        for expected in (True, False):
            # Past the double-click time, so the next press counts from one again.
            time.sleep(1)
            page.move_to(OVER_REGION)
            xdotool("click", "--repeat", 2, "--delay", 80, 1)
            wait_until(lambda: is_maximized(page) is expected, 10,
                       what=f"the window's maximised state to become {expected}")
        # The region swallowed both presses of each double-click.
        assert not page.entries("mousedown")
        assert [e["target"] for e in page.entries("mouseup")] == ["region"] * 4

    def test_the_region_and_its_ancestors_hear_the_press_before_it_is_stopped(self, managed_page):
        page = managed_page
        page.open("?regions")
        page.driver.execute_script("""
            window.lvHeard = [];
            const heard = name => () => window.lvHeard.push(name);
            document.getElementById("region").addEventListener("mousedown", heard("element"));
            document.body.addEventListener("mousedown", heard("parent"));
            window.addEventListener("mousedown", heard("window-capture"), true);
            document.addEventListener("mousedown", heard("document-later"));
            window.addEventListener("mousedown", heard("window-later"));""")
        time.sleep(1)  # past the double-click time: this press counts as a single one
        page.move_to(OVER_REGION)
        xdotool("click", 1)
        wait_until(lambda: len(page.driver.execute_script("return window.lvHeard")) >= 3, 10,
                   what="the press to reach the region's own listeners")
        time.sleep(0.3)
        assert page.driver.execute_script("return window.lvHeard") == [
            "window-capture", "element", "parent"]
        assert selection(page) == ""

    def test_a_press_on_a_region_selects_nothing_and_moves_nothing(self, managed_page):
        page = managed_page
        page.open("?regions")
        before = page.view_origin()
        press_and_sweep(page, OVER_REGION)
        assert selection(page) == ""
        assert not page.entries("mousedown")
        assert page.view_origin() == before
        assert is_maximized(page) is False

    def test_a_region_set_to_false_is_like_any_element(self, managed_page):
        page = managed_page
        page.open("?regions")
        press_and_sweep(page, OVER_SWITCHED_OFF_REGION)
        assert "words" in selection(page)
        assert [e["target"] for e in page.entries("mousedown")] == ["not-region"]

        page.open("?regions")
        page.move_to(OVER_SWITCHED_OFF_REGION)
        xdotool("click", "--repeat", 2, "--delay", 80, 1)
        page.wait_for_entries(2, "mousedown")
        time.sleep(QUIET_SECONDS)
        assert is_maximized(page) is False
        assert [e["detail"] for e in page.entries("mousedown")] == [1, 2]
        assert selection(page).strip() == "switched"  # the double-click selected the word
