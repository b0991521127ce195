"""The tray icon as an indicator host sees it, and the window's life behind it: the item on
the session bus with its menu and icon file, Show and Quit, closing the window to the tray,
several instances, and the ways the program runs or stops without a usable tray."""

import os
import signal
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

import pytest
from Xlib import X, display

from harness import accessible
from harness.driver import program_environment
from harness.png import read_png, window_icon_rgba
from harness.processes import is_running, run_to_end
from harness.waiting import WaitTimeout, wait_until

TITLE = "Lockvale \u2014 Password Manager"
PRODUCT_NAME = "Lockvale"
ID_PREFIX = "lockvale-tray-"
ICON_SUBDIRECTORY = "lockvale-tray"
MENU = ["Show Lockvale", "Quit"]
ICON_SIZE = 32
LIBRARY_DIR = "/usr/lib/x86_64-linux-gnu"
# The names the program tries, in its order.
INDICATOR_LIBRARIES = ["libayatana-appindicator3.so.1", "libappindicator3.so.1",
                       "libayatana-appindicator3.so", "libappindicator3.so"]
NO_LIBRARY_MESSAGE = "Failed to load ayatana-appindicator3 or appindicator3 dynamic library"
EXIT_TIMEOUT = 30


# -- what the program leaves on disk ------------------------------------------------------

def icon_file(runtime_dir, pid):
    """Where the program's one tray icon is written: identifier pid-1, generation 0."""
    return Path(runtime_dir) / ICON_SUBDIRECTORY / f"{ID_PREFIX}{pid}-1-0.png"


# -- finding the program's item -----------------------------------------------------------

def wait_for_item_of(host, pid, timeout=30, exclude=()):
    """The live tray item that the process pid registered."""
    try:
        return wait_until(
            lambda: next((i for i in host.items()
                          if i not in exclude and host.process_id(i) == pid), None),
            timeout, what=f"process {pid} to register a tray item")
    except WaitTimeout as error:
        # Say what the host did see, so that a failure shows whose items were there.
        seen = []
        for item in host.items():
            try:
                seen.append(f"{item.service} (pid {host.process_id(item)})")
            except Exception as lookup_error:  # noqa: BLE001 - part of the report
                seen.append(f"{item.service} (pid unknown: {lookup_error})")
        raise WaitTimeout(f"{error}; the host had: {', '.join(seen) or 'no items'}; "
                          f"process {pid} running: {is_running(pid)}") from None


def wait_for_status(host, item, status, timeout=EXIT_TIMEOUT):
    wait_until(lambda: status in host.statuses(item), timeout,
               what=f"NewStatus {status!r} from {item.service}")


@dataclass
class TrayProgram:
    process: object  # harness.processes.Running
    item: object  # harness.tray_host.TrayItem
    window: object  # harness.xwin.XWindow, the main window
    icon: Path  # where its icon file belongs

    @property
    def pid(self):
        return self.process.pid


def direct_environment(home, stub_launchers):
    """The environment of a program run directly, as a user starts it: no automation."""
    return program_environment({**home, "PATH": stub_launchers.path_with_stubs()},
                               automation=False)


@pytest.fixture
def direct_env(app_home, stub_launchers):
    return direct_environment(app_home, stub_launchers)


@pytest.fixture
def start_in_tray(start_program, tray_host, stub_launchers, xscreen, app_home):
    """Starts the program directly; returns once its item is registered and its window shown.
    start(exclude=(), home=app_home): a second instance needs a home of its own.

    Instances are started one after the other: the indicator library can lose the
    registration of two processes that start at the same instant."""
    def start(exclude=(), home=None):
        home = home or app_home
        process = start_program(env=direct_environment(home, stub_launchers))
        item = wait_for_item_of(tray_host, process.pid, exclude=exclude)
        window = xscreen.wait_for_window(process.pid, title=TITLE)
        return TrayProgram(process, item, window, icon_file(home["XDG_RUNTIME_DIR"],
                                                            process.pid))
    return start


def close_to_tray(window):
    window.request_close()
    wait_until(lambda: not window.is_mapped(), 15, what="the closed window to unmap")


# -- the item as the host sees it ---------------------------------------------------------

class TestItem:
    def test_registers_with_its_id_category_status_and_icon(self, start_in_tray, tray_host):
        program = start_in_tray()
        properties = tray_host.properties(program.item)

        assert properties["Id"] == f"{ID_PREFIX}{program.pid}-1"
        assert properties["Category"] == "ApplicationStatus"
        assert properties["Status"] == "Active"
        assert properties["IconName"] == str(program.icon)
        assert properties["IconThemePath"] == str(program.icon.parent)
        assert program.icon.is_file()

    def test_icon_file_is_a_32_pixel_rgba_png_of_the_window_icon(self, start_in_tray):
        program = start_in_tray()
        image = read_png(program.icon)

        assert (image.width, image.height) == (ICON_SIZE, ICON_SIZE)
        assert (image.bit_depth, image.colour_type) == (8, 6), "8-bit RGBA"
        alphas = {pixel[3] for row in image.rgba_rows() for pixel in row}
        # The mark is drawn on a transparent ground, not a filled square.
        assert 0 in alphas and 255 in alphas, sorted(alphas)
        # The tray shows the same picture as the window's own icon.
        assert image.rgba_rows() == window_icon_rgba(program.window.id, ICON_SIZE)

    def test_item_and_application_carry_the_product_name(self, start_program, tray_host,
                                                          direct_env, xscreen):
        # The title is what a host shows on hover and a screen reader reads for the item;
        # the application's accessible name is what a screen reader announces for the
        # program. Neither is the executable's name.
        process = start_program(env=accessible.environment_with_bridge(direct_env))
        item = wait_for_item_of(tray_host, process.pid)
        xscreen.wait_for_window(process.pid, title=TITLE)

        assert tray_host.properties(item)["Title"] == PRODUCT_NAME
        assert accessible.application(process.pid, timeout=30).get_name() == PRODUCT_NAME

    def test_menu_reads_show_then_quit(self, start_in_tray, tray_host):
        program = start_in_tray()
        entries = tray_host.menu(program.item).children

        assert [e.label for e in entries] == MENU
        for entry in entries:
            assert entry.visible and entry.enabled, entry.label
            assert entry.properties.get("type", "standard") == "standard", entry.label
            assert entry.children == [], entry.label
            assert "toggle-type" not in entry.properties, entry.label

    def test_two_instances_have_their_own_items_and_icon_files(self, start_in_tray, tray_host,
                                                               other_app_home):
        first = start_in_tray()
        second = start_in_tray(exclude=(first.item,), home=other_app_home)
        ids = [tray_host.properties(p.item)["Id"] for p in (first, second)]
        icons = [tray_host.properties(p.item)["IconName"] for p in (first, second)]

        assert ids == [f"{ID_PREFIX}{first.pid}-1", f"{ID_PREFIX}{second.pid}-1"]
        assert icons == [str(first.icon), str(second.icon)]
        assert first.icon != second.icon and first.icon.is_file() and second.icon.is_file()

        # Each is its own program: quitting one leaves the other and its icon alone.
        tray_host.click(first.item, "Quit")
        assert first.process.wait(EXIT_TIMEOUT) == 0
        assert not first.icon.exists()
        assert second.process.alive() and second.icon.is_file()
        assert tray_host.properties(second.item)["Status"] == "Active"
        assert second.window.is_viewable()


# -- Quit and the other ways out -----------------------------------------------------------

class TestEnding:
    @pytest.mark.parametrize("hidden", [False, True], ids=["window-shown", "window-hidden"])
    def test_quit_is_an_orderly_exit(self, start_in_tray, tray_host, hidden):
        program = start_in_tray()
        if hidden:
            close_to_tray(program.window)
            assert program.process.alive()

        # The click is answered (no D-Bus error, no lost reply): the program ends only
        # after its menu handler has returned.
        tray_host.click(program.item, "Quit")

        assert program.process.wait(EXIT_TIMEOUT) == 0, program.process.stderr()
        wait_for_status(tray_host, program.item, "Passive")
        assert tray_host.statuses(program.item)[-1] == "Passive"
        assert not program.icon.exists()
        tray_host.wait_until_gone(program.item)

    def test_quit_hides_the_window_before_the_exit_writes_the_web_stores(
            self, start_in_tray, tray_host):
        program = start_in_tray()
        assert program.window.is_mapped()

        tray_host.click(program.item, "Quit")
        # Writing the web stores at the exit takes most of a second: the window must be
        # off the screen during it, not stay until the process is gone.
        hidden_while_running = False
        while program.process.alive():
            try:
                if not program.window.is_mapped() and program.process.alive():
                    hidden_while_running = True
                    break
            except Exception:  # noqa: BLE001 - the window went with the process
                break
            time.sleep(0.01)

        assert program.process.wait(EXIT_TIMEOUT) == 0, program.process.stderr()
        assert hidden_while_running, "the window stayed on screen until the process ended"

    def test_sigterm_is_an_orderly_exit(self, start_in_tray, tray_host):
        # What a session's end sends: the program ends as Quit ends it.
        program = start_in_tray()
        os.kill(program.pid, signal.SIGTERM)

        assert program.process.wait(EXIT_TIMEOUT) == 0, program.process.stderr()
        assert not program.icon.exists(), "the icon file was removed"
        wait_for_status(tray_host, program.item, "Passive")
        tray_host.wait_until_gone(program.item)


# -- closing the window to the tray, showing it again --------------------------------------

def page_state(driver):
    return driver.execute_script("return [window.lvLoadId, window.lvCounter]")


class TestCloseToTray:
    def test_close_hides_and_show_brings_back_the_same_page(self, lockvale, tray_host, xscreen,
                                                            server_log, world):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        item = wait_for_item_of(tray_host, lockvale.pid)
        driver = lockvale.driver
        load_id, counter_before = page_state(driver)
        assert load_id
        since = server_log.mark()

        close_to_tray(window)
        assert is_running(lockvale.pid)
        # Hidden, the page goes on living: its counter still moves.
        wait_until(lambda: page_state(driver)[1] > counter_before, 15,
                   what="the hidden page's counter to advance")
        assert tray_host.properties(item)["Status"] == "Active"
        assert not window.is_mapped(), "the window stays hidden until Show"

        tray_host.click(item, "Show Lockvale")
        wait_until(window.is_viewable, 15, what="Show to map the window again")

        assert xscreen.wait_for_window(lockvale.pid, title=TITLE).id == window.id, \
            "the same window, not a new one"
        load_id_after, counter_after = page_state(driver)
        assert load_id_after == load_id, "the page was not reloaded"
        assert counter_after > counter_before
        assert driver.current_url == world.vault_start_page
        assert server_log.requests(since=since, host=world.vault_host) == [], \
            "nothing was fetched again"
        assert is_running(lockvale.pid)

    def test_closing_again_after_show_hides_again(self, lockvale, tray_host, xscreen):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        item = wait_for_item_of(tray_host, lockvale.pid)
        load_id, _ = page_state(lockvale.driver)

        for _round in range(2):
            close_to_tray(window)
            assert is_running(lockvale.pid)
            tray_host.click(item, "Show Lockvale")
            wait_until(window.is_viewable, 15, what="Show to map the window again")

        assert page_state(lockvale.driver)[0] == load_id

    def test_page_closing_itself_hides_and_show_brings_the_same_page_back(
            self, lockvale, tray_host, xscreen, world):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        item = wait_for_item_of(tray_host, lockvale.pid)
        driver = lockvale.driver
        # A page may close itself only while its history has one entry: replace the
        # start page with a fresh document of the same address.
        old_load_id = page_state(driver)[0]
        driver.execute_script("location.replace(location.href)")
        wait_until(lambda: (s := page_state(driver))[0] and s[0] != old_load_id, 30,
                   what="the replaced document to load")
        load_id, counter_before = page_state(driver)
        assert driver.execute_script("return history.length") == 1

        driver.execute_script("window.close()")
        wait_until(lambda: not window.is_mapped(), 15, what="window.close() to hide the window")
        assert is_running(lockvale.pid)

        tray_host.click(item, "Show Lockvale")
        wait_until(window.is_viewable, 15, what="Show to map the window again")
        assert xscreen.wait_for_window(lockvale.pid, title=TITLE).id == window.id
        assert page_state(driver)[0] == load_id, "the same document, not a reload"
        wait_until(lambda: page_state(driver)[1] > counter_before + 5, 15,
                   what="the page's counter to keep counting")
        assert driver.current_url == world.vault_start_page

    def test_show_raises_a_window_that_is_covered(self, start_in_tray, tray_host):
        program = start_in_tray()
        with CoveringWindow(program.window.geometry()) as cover:
            wait_until(lambda: cover.is_above(program.window.id), 10,
                       what="the covering window to be stacked above the program's")

            tray_host.click(program.item, "Show Lockvale")

            wait_until(lambda: not cover.is_above(program.window.id), 15,
                       what="Show to raise the program's window above the cover")
        assert program.window.is_viewable()


class CoveringWindow:
    """A plain X window of another client laid over a region of the screen."""

    def __init__(self, geometry):
        self._d = display.Display(os.environ["DISPLAY"])
        self.root = self._d.screen().root
        self.window = self.root.create_window(
            geometry.x, geometry.y, geometry.width, geometry.height, 0,
            self._d.screen().root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=self._d.screen().black_pixel)
        self.window.map()
        self._d.sync()

    def stacking(self):
        """Top-level windows from bottom to top."""
        return [w.id for w in self.root.query_tree().children]

    def is_above(self, other_id):
        order = self.stacking()
        return order.index(self.window.id) > order.index(other_id)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.window.destroy()
        self._d.close()


# -- without a usable tray ------------------------------------------------------------------

def _hide_by_mount(binary, env, tmp_path):
    """A nested mount namespace where the indicator library is an empty file."""
    targets = sorted({os.path.realpath(os.path.join(LIBRARY_DIR, n)) for n in INDICATOR_LIBRARIES
                      if os.path.exists(os.path.join(LIBRARY_DIR, n))})
    assert targets, "the indicator library is installed"
    script = "".join(f'mount --bind /dev/null "{t}" && ' for t in targets) + 'exec "$0"'
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, binary], env


def _hide_by_library_path(binary, env, tmp_path):
    """Empty files under the four names first on LD_LIBRARY_PATH."""
    shadow = tmp_path / "no-indicator"
    shadow.mkdir()
    for name in INDICATOR_LIBRARIES:
        (shadow / name).write_bytes(b"")
    return [binary], {**env, "LD_LIBRARY_PATH": str(shadow)}


@pytest.mark.parametrize("hide", [_hide_by_mount, _hide_by_library_path],
                         ids=["hidden-by-mount", "empty-files-on-library-path"])
def test_no_indicator_library_is_a_fatal_stop_after_the_window(
        hide, binary, direct_env, app_home, tray_host, server_log, world, tmp_path):
    argv, env = hide(binary, direct_env, tmp_path)
    since = server_log.mark()

    finished = run_to_end(argv, env, timeout=60)

    assert finished.status == 101, finished.stderr
    lines = finished.stderr.splitlines()
    start = next(i for i, line in enumerate(lines) if NO_LIBRARY_MESSAGE in line)
    loader_errors = lines[start + 1:start + 1 + len(INDICATOR_LIBRARIES)]
    for name, error in zip(INDICATOR_LIBRARIES, loader_errors):
        assert name in error, f"loader error for {name} in order: {loader_errors}"
    # The window came first: creating its web view made the web data directory. (The page
    # itself is never fetched: the stop comes in the same loop turn as the window.)
    assert (Path(app_home["XDG_DATA_HOME"]) / "app.lockvale.desktop").is_dir()
    assert tray_host.items() == []
    assert not any((Path(app_home["XDG_RUNTIME_DIR"]) / ICON_SUBDIRECTORY).glob("*.png"))


def test_without_a_watcher_it_runs_with_an_xembed_icon(start_program, direct_env, xscreen):
    # No indicator host on the bus: the library falls back to an XEmbed status icon, a
    # small window of the program's that waits for a system tray to embed it.
    program = start_program(env=direct_env)
    window = xscreen.wait_for_window(program.pid, title=TITLE)
    indicator_id = f"{ID_PREFIX}{program.pid}-1"

    # The library names the window after the indicator only once it has made it, so
    # wait for the name as well as the window.
    def xembed_icon():
        return next((w for w in xscreen.windows_of(program.pid)
                     if "_XEMBED_INFO" in w.property_names()
                     and w.wm_class() == (indicator_id, indicator_id)), None)

    icon = wait_until(xembed_icon, 30, what="the XEmbed status icon window named after the indicator")
    geometry = icon.geometry()
    assert geometry.width <= ICON_SIZE and geometry.height <= ICON_SIZE
    assert program.alive() and window.is_viewable()
