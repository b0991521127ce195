"""The program on other desktops than the bare Xvfb screen of the rest of the suite: under
a window manager (openbox), on a Wayland compositor (weston, headless) and on a HiDPI X
screen (scale 2). Each kind leaves a screenshot in the artifacts directory. What cannot
hold on a kind of desktop, and why, is written down in docs/desktops.md."""

import os
import shutil
import tempfile
from dataclasses import dataclass
from pathlib import Path

import pytest
from Xlib import X, Xutil, display

from harness import xwin
from harness.driver import program_environment
from harness.desktops import (Rect, WindowManager, Weston, XServer, click, cover_view,
                              luminance, uncover_view, wait_for_covered_view,
                              wait_for_painted_page)
from harness.processes import is_running
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
INNER_WIDTH, INNER_HEIGHT = 1200, 800
ARTIFACTS = os.environ.get("LV_E2E_ARTIFACTS")


@pytest.fixture
def artifact(tmp_path):
    """artifact(name) -> a path for a file that a reviewer should be able to look at."""
    directory = ARTIFACTS or str(tmp_path)
    os.makedirs(directory, exist_ok=True)
    return lambda name: os.path.join(directory, name)


def page_state(driver):
    return driver.execute_script("return [window.lvLoadId, window.lvCounter]")


def wait_for_item_of(host, pid, timeout=30):
    return wait_until(lambda: next((i for i in host.items() if host.process_id(i) == pid), None),
                      timeout, what=f"process {pid} to register a tray item")


# == under a window manager ================================================================

@pytest.fixture
def window_manager(world, tmp_path):
    """openbox on the sandbox's screen, for this test only."""
    manager = WindowManager(world.display, str(tmp_path / "openbox.log"))
    yield manager
    manager.stop()


@dataclass
class Managed:
    session: object  # harness.driver.LockvaleSession
    window: xwin.XWindow
    item: object  # harness.tray_host.TrayItem
    screen: xwin.XScreen

    @property
    def driver(self):
        return self.session.driver

    def is_active(self):
        return self.screen.active_window_id() == self.window.id


@pytest.fixture
def managed(window_manager, tray_host, start_session, xscreen, world):
    """The program under WebDriver, started after the window manager, which has framed its
    window and given it the focus."""
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    window = xscreen.wait_for_window(session.pid, title=TITLE)
    program = Managed(session, window, wait_for_item_of(tray_host, session.pid), xscreen)
    wait_until(lambda: window.wm_state() == "normal" and window.frame_extents(), 15,
               what="openbox to frame the window")
    wait_until(program.is_active, 15, what="openbox to focus the new window")
    return program


class OtherClient:
    """A window of another program, managed and focused by the window manager: something
    for the program's window to come back in front of."""

    def __init__(self, display_name, title="Another program"):
        self._d = display.Display(display_name)
        screen = self._d.screen()
        self.window = screen.root.create_window(
            100, 100, 800, 600, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel)
        self.window.set_wm_name(title)
        self.window.set_wm_hints(flags=Xutil.InputHint, input=1)
        self.window.map()
        self._d.sync()
        self.id = self.window.id

    def close(self):
        self.window.destroy()
        self._d.close()


@pytest.fixture
def other_client(window_manager, world, xscreen):
    client = OtherClient(world.display)
    wait_until(lambda: xscreen.active_window_id() == client.id, 15,
               what="openbox to focus the other program's window")
    yield client
    client.close()


def press_close_button(screen, window, display_name):
    """Clicks the close button at the right end of openbox's title bar (title layout
    NLIMC: close is the last button), as the user does."""
    g = window.geometry()
    _left, right, top, _bottom = window.frame_extents()
    # The title bar is the frame's top part; its buttons are squares of about its height,
    # inset by the frame's border. Aim at the middle of the last one.
    click(display_name, g.x + g.width + right - top // 2 - 1, g.y - top // 2)


def close_through_task_bar(screen, window, display_name):
    screen.request_close_through_manager(window)


def wait_hidden(program):
    wait_until(lambda: not program.window.is_mapped(), 15, what="the window to be hidden")
    wait_until(lambda: program.window.wm_state() in (None, "withdrawn"), 15,
               what="openbox to let go of the hidden window")


def assert_hidden_to_tray(program, tray_host):
    assert is_running(program.session.pid)
    assert tray_host.properties(program.item)["Status"] == "Active"
    assert program.item in tray_host.items(), "the tray icon stays"
    wait_until(lambda: not program.is_active(), 15, what="the hidden window to lose the focus")


def assert_same_page_back(program, before, world):
    load_id, _ = page_state(program.driver)
    assert load_id == before[0], "the page was not reloaded"
    wait_until(lambda: page_state(program.driver)[1] > before[1], 10,
               what="the page's counter to have gone on")
    assert program.driver.current_url == world.vault_start_page


def minimise(program):
    program.screen.request_minimise(program.window)
    # openbox updates WM_STATE, _NET_WM_STATE and the focus one after the other.
    wait_until(lambda: program.window.wm_state() == "iconic"
               and "HIDDEN" in program.window.net_wm_state() and not program.is_active(),
               15, what="openbox to minimise the window and take the focus from it")


def wait_shown_again(program):
    """The window is back under the window manager after Show (normal or minimised)."""
    wait_until(lambda: program.window.wm_state() in ("normal", "iconic"), 15,
               what="Show to map the window again")


def show_through_tray(program, tray_host, run_program):
    tray_host.click(program.item, "Show Lockvale")


def show_by_starting_again(program, tray_host, run_program):
    """A second start on the same data directory asks the running program to show its
    window, and ends."""
    second = run_program(timeout=30)
    assert second.status == 0, second.stderr


class TestWindowManager:
    @pytest.mark.parametrize("close", [press_close_button, close_through_task_bar],
                             ids=["title-bar-close-button", "task-bar-close"])
    def test_close_hides_and_show_brings_it_back_in_front(
            self, managed, other_client, tray_host, server_log, world, artifact, close):
        program = managed
        before = page_state(program.driver)
        since = server_log.mark()

        # Either way openbox sends the window WM_DELETE_WINDOW, and GTK's delete event
        # becomes a close request that hides the window.
        close(program.screen, program.window, world.display)
        wait_hidden(program)
        assert_hidden_to_tray(program, tray_host)
        wait_until(lambda: program.screen.active_window_id() == other_client.id, 15,
                   what="the other program's window to get the focus back")

        tray_host.click(program.item, "Show Lockvale")

        wait_until(lambda: program.window.wm_state() == "normal"
                   and program.window.is_viewable(), 15, what="Show to bring the window back")
        wait_until(program.is_active, 15, what="the shown window to get the focus")
        order = program.screen.client_stacking()
        assert order.index(program.window.id) > order.index(other_client.id), "raised"
        assert_same_page_back(program, before, world)
        assert server_log.requests(since=since, host=world.vault_host) == []
        # And the page is drawn again, not left blank.
        wait_for_painted_page(lambda path: xwin.screenshot(path, world.display),
                              artifact(f"desktop-openbox-{close.__name__}.png"))

    def test_closing_a_minimised_window_hides_it(self, managed, tray_host, world):
        program = managed
        before = page_state(program.driver)
        minimise(program)

        # A minimised window has no title bar on the screen: a task bar closes it.
        close_through_task_bar(program.screen, program.window, world.display)
        wait_hidden(program)
        assert_hidden_to_tray(program, tray_host)

        tray_host.click(program.item, "Show Lockvale")
        wait_shown_again(program)
        # GTK remembers that the window was minimised when it was hidden; Show brings a
        # hidden window back on the screen all the same, not into the task bar.
        wait_until(lambda: program.window.wm_state() == "normal" and program.window.is_viewable(),
                   15, what="Show to bring the window back un-minimised")
        assert "HIDDEN" not in program.window.net_wm_state()
        assert_same_page_back(program, before, world)

    @pytest.mark.parametrize("show", [show_through_tray, show_by_starting_again],
                             ids=["tray-show", "second-start"])
    def test_show_brings_a_minimised_window_back_in_front(
            self, managed, other_client, tray_host, run_program, world, show):
        program = managed
        before = page_state(program.driver)
        minimise(program)
        wait_until(lambda: program.screen.active_window_id() == other_client.id, 15,
                   what="the other program's window to get the focus")

        show(program, tray_host, run_program)

        wait_until(lambda: program.window.wm_state() == "normal"
                   and program.window.is_viewable(), 15,
                   what="the minimised window to be restored")
        wait_until(program.is_active, 15, what="the restored window to get the focus")
        assert "HIDDEN" not in program.window.net_wm_state()
        order = program.screen.client_stacking()
        assert order.index(program.window.id) > order.index(other_client.id), "raised"
        assert_same_page_back(program, before, world)

    # Maximising from the page (the window/toggle_maximize page command) belongs here once
    # the command exists: run it through WebDriver, then read "MAXIMIZED_VERT" and
    # "MAXIMIZED_HORZ" from program.window.net_wm_state(), which openbox keeps, and the
    # window's geometry against the screen's work area.


# == the size the window is left with, under a window manager ===============================

class KeptSizeProgram:
    """The program started directly, as a user starts it, under the window manager."""

    def __init__(self, start_program, tray_host, xscreen, env):
        self.process = start_program(env=env)
        self.item = wait_for_item_of(tray_host, self.process.pid)
        self.window = xscreen.wait_for_window(self.process.pid, title=TITLE)
        self.screen = xscreen
        wait_until(lambda: self.window.wm_state() == "normal" and self.window.frame_extents(),
                   15, what="openbox to frame the window")

    def size(self):
        g = self.window.geometry()
        return g.width, g.height

    def wait_for_size(self, size, what):
        wait_until(lambda: self.size() == size, 15, what=f"{what} (now {self.size()})")

    def is_maximised(self):
        return {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.window.net_wm_state()

    def frame(self):
        """The framed window's rectangle on the screen: the content and openbox's frame."""
        g = self.window.geometry()
        left, right, top, bottom = self.window.frame_extents()
        return Rect(g.x - left, g.y - top, g.width + left + right, g.height + top + bottom)


@pytest.fixture
def start_kept_size_program(window_manager, tray_host, start_program, xscreen, app_home,
                            stub_launchers):
    env = program_environment({**app_home, "PATH": stub_launchers.path_with_stubs()},
                              automation=False)
    return lambda: KeptSizeProgram(start_program, tray_host, xscreen, env)


class TestKeptSize:
    def test_first_start_is_centred_later_ones_open_as_the_window_was_left(
            self, start_kept_size_program, tray_host, app_home):
        kept_size_file = Path(app_home["XDG_DATA_HOME"]) / "app.lockvale.desktop" / "window-size"
        first = start_kept_size_program()
        assert first.size() == (INNER_WIDTH, INNER_HEIGHT), "a first start's size"
        # Centred as a person sees the window: its frame, title bar included, not only
        # its content, sits in the middle of the work area (up to the halving's pixel).
        frame, (x, y, width, height) = first.frame(), first.screen.work_area()
        assert frame.width > INNER_WIDTH and frame.height > INNER_HEIGHT, "framed"
        assert abs((frame.x + frame.width / 2) - (x + width / 2)) <= 1, (frame, x, width)
        assert abs((frame.y + frame.height / 2) - (y + height / 2)) <= 1, (frame, y, height)
        first.screen.request_resize(first.window, 1000, 700)
        first.wait_for_size((1000, 700), "openbox to resize the window")
        # Kept when the window is hidden: a program killed afterwards has still kept it.
        # (The window leaves the screen before the file is written: wait for the file.)
        first.window.request_close()
        wait_until(lambda: not first.window.is_mapped(), 15, what="the window to be hidden")
        wait_until(lambda: "width 1000\n" in kept_size_file.read_text(), 15,
                   what="the size to be written")
        first.process.kill()

        second = start_kept_size_program()
        assert second.size() == (1000, 700)
        assert not second.is_maximised()
        second.screen.request_maximised(second.window)
        wait_until(second.is_maximised, 15, what="openbox to maximise the window")
        # Kept at the exit too, maximised, with the size it is restored to.
        tray_host.click(second.item, "Quit")
        assert second.process.wait(30) == 0, second.process.stderr()

        third = start_kept_size_program()
        wait_until(third.is_maximised, 15, what="the window to open maximised")
        assert third.size() != (1000, 700)
        third.screen.request_maximised(third.window, False)
        third.wait_for_size((1000, 700), "the window to go back to its own size")


# == on a Wayland compositor ================================================================

@pytest.fixture
def weston(tmp_path):
    """A headless weston whose socket is in the runtime directory it gives the program: a
    directory of its own with a path short enough for a socket."""
    runtime_dir = tempfile.mkdtemp(prefix="wl-")
    os.chmod(runtime_dir, 0o700)
    compositor = Weston(runtime_dir, str(tmp_path / "weston.log"))
    yield compositor
    compositor.stop()
    shutil.rmtree(runtime_dir, ignore_errors=True)


def without_unset(env):
    return {k: v for k, v in env.items() if v is not None}


@dataclass(frozen=True)
class HeaderBar:
    rect: Rect
    title: list  # [start, end] columns of the title's text
    left: list  # [start, end] columns of each mark left of the title
    right: list  # ... and right of it


def header_bar_above(image, view):
    """The light band that sits right on top of the web view on a screenshot, with the
    dark marks (text, button symbols) in it grouped by column."""
    column = view.x + view.width // 8
    y = view.y - 1
    while y >= 0 and luminance(image.pixel(column, y)) >= 200:
        y -= 1
    rect = Rect(view.x, y + 1, view.width, view.y - (y + 1))
    rows = range(rect.y + 3, rect.bottom - 3)
    dark = [x for x in range(rect.x + 2, rect.right - 2)
            if any(luminance(image.pixel(x, row)) < 160 for row in rows)]
    marks = []
    for x in dark:  # letters of a word lie closer together than buttons
        if marks and x - marks[-1][1] <= 8:
            marks[-1][1] = x
        else:
            marks.append([x, x])
    centre = view.x + view.width // 2
    middle = [m for m in marks if abs((m[0] + m[1]) / 2 - centre) < view.width // 4]
    title = [middle[0][0], middle[-1][1]] if middle else None
    return HeaderBar(rect, title, [m for m in marks if m[1] < centre - view.width // 4],
                     [m for m in marks if m[0] > centre + view.width // 4])


class TestWayland:
    def test_window_header_bar_page_and_tray(self, weston, tray_host, start_session,
                                             program_env, world, artifact):
        session = start_session(env=without_unset({**program_env, **weston.client_env()}))
        session.wait_for_page(world.vault_start_page)
        driver = session.driver
        assert driver.find_element("id", "vault-heading").text == "Lockvale Sample Vault"
        assert driver.execute_script(
            "return [innerWidth, innerHeight, devicePixelRatio]") == [INNER_WIDTH, INNER_HEIGHT, 1]

        item = wait_for_item_of(tray_host, session.pid)
        assert tray_host.properties(item)["Status"] == "Active"
        assert tray_host.menu_labels(item) == ["Show Lockvale", "Quit"]

        # What the compositor shows: a view of 1200 by 800 pixels at scale 1, under a
        # header bar drawn by GTK.
        cover_view(driver)
        image, view = wait_for_covered_view(weston.screenshot,
                                            artifact("desktop-wayland-view-covered.png"))
        assert (view.width, view.height) == (INNER_WIDTH, INNER_HEIGHT)
        bar = header_bar_above(image, view)
        assert 30 <= bar.rect.height <= 64, bar
        # The title, centred over the view.
        assert bar.title, bar
        assert abs((bar.title[0] + bar.title[1]) / 2 - (view.x + view.width / 2)) <= 24, bar
        assert 150 <= bar.title[1] - bar.title[0] <= 450, bar
        # "menu:minimize,maximize,close": the program has no application menu, so the
        # menu slot on the left stays empty; three buttons sit at the right end.
        assert bar.left == [], bar
        assert len(bar.right) == 3, bar
        assert all(end - start <= 24 for start, end in bar.right), bar
        assert view.right - bar.right[-1][1] <= 40, bar

        uncover_view(driver)
        wait_for_painted_page(weston.screenshot, artifact("desktop-wayland.png"))


# == on a HiDPI X screen ======================================================================

HIDPI_SCREEN = (3840, 2160)
HIDPI_SCALE = 2


@pytest.fixture
def hidpi_screen(tmp_path):
    """An X screen of its own, 3840 by 2160 device pixels, without a window manager."""
    server = XServer(*HIDPI_SCREEN, str(tmp_path / "xvfb-hidpi.log"))
    yield server
    server.stop()


def centred_in_device_pixels(screen_width, screen_height, scale):
    """Where the program puts its window, in device pixels: the work area is the whole
    monitor (no window manager); sums in device pixels, division truncating towards zero,
    the position requested in logical pixels."""
    def axis(length, window):
        device = int((length - window * scale) / 2)
        return int(device / scale) * scale
    return Rect(axis(screen_width, INNER_WIDTH), axis(screen_height, INNER_HEIGHT),
                INNER_WIDTH * scale, INNER_HEIGHT * scale)


class TestHiDPI:
    def test_window_is_1200_by_800_logical_centred_at_scale_2(
            self, hidpi_screen, tray_host, start_session, program_env, world, artifact):
        env = {**program_env, "DISPLAY": hidpi_screen.display_name,
               "GDK_SCALE": str(HIDPI_SCALE)}
        session = start_session(env=env)
        session.wait_for_page(world.vault_start_page)
        expected = centred_in_device_pixels(*HIDPI_SCREEN, HIDPI_SCALE)

        with xwin.XScreen(hidpi_screen.display_name) as screen:
            assert screen.size() == HIDPI_SCREEN
            window = screen.wait_for_window(session.pid, title=TITLE)
            g = window.geometry()
        assert Rect(g.x, g.y, g.width, g.height) == expected

        driver = session.driver
        assert driver.execute_script("return [innerWidth, innerHeight, devicePixelRatio]") \
            == [INNER_WIDTH, INNER_HEIGHT, HIDPI_SCALE]

        # The page is drawn with two device pixels per CSS pixel, over the whole window.
        cover_view(driver)
        _image, view = wait_for_covered_view(hidpi_screen.screenshot,
                                             artifact("desktop-hidpi-view-covered.png"))
        assert view == expected
        uncover_view(driver)
        wait_for_painted_page(hidpi_screen.screenshot, artifact("desktop-hidpi.png"),
                              min_pixels=4 * 50_000)
