"""A close request that comes the moment the tray's Show has brought the window back is
never lost: in a run of Show and close, each close hides the window again, on a bare X
screen and under a window manager."""

from harness.waiting import wait_until
from test_desktops import managed, window_manager  # noqa: F401 - fixtures
from test_tray import close_to_tray, direct_env, start_in_tray  # noqa: F401 - fixtures

CYCLES = 16


def rounds_whose_close_was_lost(window, show):
    """Rounds of Show, then a close request as soon as the window is back on the screen;
    the rounds after whose close the window stayed."""
    close_to_tray(window)
    lost = []
    for cycle in range(CYCLES):
        show()
        wait_until(window.is_viewable, 15, interval=0.005, what="Show to map the window again")
        window.request_close()  # as a user who closes the window the moment it appears
        try:
            wait_until(lambda: not window.is_mapped(), 10, what="the close to hide the window")
        except AssertionError:
            lost.append(cycle)
            close_to_tray(window)  # the next round starts from a hidden window
    return lost


def test_on_a_bare_screen(start_in_tray, tray_host):  # noqa: F811
    program = start_in_tray()
    lost = rounds_whose_close_was_lost(program.window, lambda: tray_host.click(program.item, "Show Lockvale"))
    assert lost == [], f"closes lost right after Show in rounds {lost} of {CYCLES}"


def test_under_a_window_manager(managed, tray_host):  # noqa: F811
    lost = rounds_whose_close_was_lost(managed.window, lambda: tray_host.click(managed.item, "Show Lockvale"))
    assert lost == [], f"closes lost right after Show in rounds {lost} of {CYCLES}"
