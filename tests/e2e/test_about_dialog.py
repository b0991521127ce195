"""The predefined "about" item of a page's default menu opens GTK's About dialog: titled
with the program's name, modal to the vault window, one at a time, and gone when closed,
the vault window staying where it was."""

import time

import pytest

from harness.bridge import invoke
from harness.waiting import wait_until
from test_bridge import open_page
from test_page_ui import ok
from test_tray import TITLE

ABOUT_TITLE = "About Lockvale"


def about_windows(xscreen, pid):
    return [w for w in xscreen.titled_windows_of(pid) if w.title() == ABOUT_TITLE and w.is_viewable()]


@pytest.fixture
def about_item(lockvale, tray_host, world):
    """A page tray icon whose menu is the default menu; clicking "About" in it activates the
    predefined item as the indicator host does."""
    own = tray_host.wait_for_item()
    open_page(lockvale, world.vault_url + "/bridge.html")
    menu = ok(invoke(lockvale.driver, "menu/create_default"))
    ok(invoke(lockvale.driver, "tray/new", {"id": "about-check", "menu": menu}))
    return tray_host.wait_for_item(exclude=[own])


def test_about_opens_a_modal_dialog_over_the_window_and_closes(lockvale, tray_host, xscreen, about_item):
    main = xscreen.wait_for_window(lockvale.pid, title=TITLE)
    assert about_windows(xscreen, lockvale.pid) == []

    tray_host.click(about_item, "About")
    dialog = xscreen.wait_for_window(lockvale.pid, title=ABOUT_TITLE)
    transient_for = dialog.window.get_wm_transient_for()
    assert transient_for is not None and transient_for.id == main.id, "the dialog belongs to the vault window"
    assert "MODAL" in dialog.net_wm_state()
    assert dialog.icon_sizes(), "the dialog carries the program's icon"

    # A second activation brings the open dialog forward rather than opening another.
    tray_host.click(about_item, "About")
    time.sleep(1)
    assert [w.id for w in about_windows(xscreen, lockvale.pid)] == [dialog.id]

    dialog.request_close()
    wait_until(lambda: not about_windows(xscreen, lockvale.pid), 10, what="the About dialog to close")
    assert main.is_viewable(), "closing the dialog leaves the vault window alone"
    assert ok(invoke(lockvale.driver, "app/name")) == "Lockvale"

    # Closed, it opens again.
    tray_host.click(about_item, "About")
    again = xscreen.wait_for_window(lockvale.pid, title=ABOUT_TITLE)
    again.request_close()
    wait_until(lambda: not about_windows(xscreen, lockvale.pid), 10, what="the About dialog to close again")
