"""The main window as a user meets it: its title, size and place on the screen, the vault
page in it, and the ways start-up ends early."""

import os

import pytest

from harness.png import read_png, window_icon_rgba
from harness.waiting import WaitTimeout, wait_until
from harness.xwin import Geometry

TITLE = "Lockvale \u2014 Password Manager"
INNER_WIDTH, INNER_HEIGHT = 1200, 800


def centred_geometry(screen_width, screen_height):
    """Where the window belongs on a screen without a window manager: the work area is the
    whole screen and the position is truncated like the program's integer division."""
    return Geometry(x=int((screen_width - INNER_WIDTH) / 2),
                    y=int((screen_height - INNER_HEIGHT) / 2),
                    width=INNER_WIDTH, height=INNER_HEIGHT)


class TestWindowOnScreen:
    """Tests that only look at the window: they share one program."""

    def test_title_has_the_em_dash(self, shared_lockvale, xscreen):
        window = xscreen.wait_for_window(shared_lockvale.pid)
        assert window.title() == TITLE

    def test_inner_size_and_centred_position(self, shared_lockvale, xscreen):
        window = xscreen.wait_for_window(shared_lockvale.pid, title=TITLE)
        assert window.geometry() == centred_geometry(*xscreen.size())

    def test_is_shown_and_closable(self, shared_lockvale, xscreen):
        window = xscreen.wait_for_window(shared_lockvale.pid, title=TITLE)
        assert window.is_viewable()
        # A desktop's close button reaches the program only if it takes part in the
        # WM_DELETE_WINDOW protocol.
        assert "WM_DELETE_WINDOW" in window.protocols()

    def test_icon_is_offered_at_32_pixels_and_the_packaged_larger_sizes(
            self, shared_lockvale, xscreen, binary):
        window = xscreen.wait_for_window(shared_lockvale.pid, title=TITLE)
        assert window.icon_sizes() == [(32, 32), (128, 128), (256, 256)]
        # The larger ones are the very pictures the packages install.
        icons = os.path.join(os.path.dirname(binary), "icons")
        for size, name in [(128, "128x128.png"), (256, "128x128@2x.png")]:
            packaged = read_png(os.path.join(icons, name))
            assert window_icon_rgba(window.id, size) == packaged.rgba_rows(), name

    def test_exactly_one_titled_window(self, shared_lockvale, xscreen):
        xscreen.wait_for_window(shared_lockvale.pid, title=TITLE)
        titles = [w.title() for w in xscreen.titled_windows_of(shared_lockvale.pid)
                  if w.is_viewable()]
        assert titles == [TITLE]


class TestWindowAgainstThePage:
    def test_title_does_not_follow_the_page(self, lockvale, xscreen):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        lockvale.driver.execute_script("document.title = 'Renamed by the page'")
        assert lockvale.driver.title == "Renamed by the page"
        # The view announces the new page title at once; give a follower time to act.
        with pytest.raises(WaitTimeout):
            wait_until(lambda: window.title() != TITLE, 2, what="the window title to change")


class TestVaultPage:
    """Tests that only look at the page: they share one program."""

    def test_view_loads_the_vault_start_page(self, shared_lockvale, world, server_log):
        driver = shared_lockvale.driver
        assert driver.current_url == world.vault_start_page
        assert driver.title == "Lockvale Sample Vault"
        assert driver.find_element("id", "vault-heading").text == "Lockvale Sample Vault"
        assert server_log.requests(host=world.vault_host, path="/"), \
            "the page came from the sample vault server"

    def test_page_is_the_live_sample_vault(self, shared_lockvale):
        # The page's own scripts run: its load id is set and its counter moves.
        driver = shared_lockvale.driver
        load_id = driver.execute_script("return window.lvLoadId")
        assert load_id and driver.find_element("id", "load-id").text == load_id
        first = driver.execute_script("return window.lvCounter")
        wait_until(lambda: driver.execute_script("return window.lvCounter") > first, 10,
                   what="the page's counter to advance")

    def test_view_fills_the_window(self, shared_lockvale):
        size = shared_lockvale.driver.execute_script(
            "return [window.innerWidth, window.innerHeight]")
        assert size == [INNER_WIDTH, INNER_HEIGHT]


# What a start may find where the window's size is kept: neither stops it, and the window
# opens as at a first start.
KEPT_SIZE_FILE = "app.lockvale.desktop/window-size"
UNUSABLE_KEPT_SIZES = [
    pytest.param(b"width 5000\nheight 3000\nmaximised no\n", id="larger-than-the-monitor"),
    pytest.param(b"\x00\xffwidth 1000\x00 height\n" * 3, id="damaged"),
]


@pytest.mark.parametrize("content", UNUSABLE_KEPT_SIZES)
def test_an_unusable_kept_size_opens_the_first_start_size(start_program, tray_host, xscreen,
                                                          app_home, content):
    kept = os.path.join(app_home["XDG_DATA_HOME"], KEPT_SIZE_FILE)
    os.makedirs(os.path.dirname(kept), mode=0o700)
    with open(kept, "wb") as f:
        f.write(content)

    program = start_program()
    window = xscreen.wait_for_window(program.pid, title=TITLE)
    assert window.geometry() == centred_geometry(*xscreen.size())
    assert program.alive()


def _without_display(env):
    return {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


# Start-ups that must end with a fatal stop before any window appears. (A vault host that
# makes no URL cannot be built any more; the configuration thread's unit test covers it.)
FAILED_STARTS = [
    pytest.param("binary", _without_display, "Failed to initialize gtk backend!",
                 id="no-display"),
]


@pytest.mark.parametrize("program_fixture, change_env, message", FAILED_STARTS)
def test_failed_start_is_a_fatal_stop(request, run_program, program_env, server_log, world,
                                      program_fixture, change_env, message):
    program = request.getfixturevalue(program_fixture)
    env = change_env(program_env)
    assert env.get("DBUS_SESSION_BUS_ADDRESS"), "the bus stays set, only the display goes"
    before = server_log.mark()

    finished = run_program(env=env, program=program)

    assert finished.status == 101, finished.stderr
    assert message in finished.stderr
    assert server_log.requests(since=before, host=world.vault_host) == [], \
        "the program stopped before it loaded the vault"
