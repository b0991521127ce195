"""Images, menus and tray icons that a vault page makes through the command bridge: image
round trips and refusals, a page menu bar in the window and its activations, a page item
with the id "quit", page tray icons on the indicator host, and the tray icon directory rule."""

import os
import stat
import subprocess
import zlib
from pathlib import Path

import pytest
from selenium import webdriver

from harness import processes
from harness.bridge import invoke
from harness.png import rgba_png
from harness.real_input import pointer_to
from harness.driver import LockvaleOptions, LockvaleSession, WebDriverServer
from harness.waiting import wait_until
from test_bridge import LISTEN, open_page, received

TITLE = "Lockvale \u2014 Password Manager"
ICON_SUBDIRECTORY = "lockvale-tray"
ICON_PREFIX = "lockvale-tray-"


def png_bytes(width, height, rgba):
    """A minimal 8-bit RGBA PNG of one colour."""
    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    return rgba_png(width, height, zlib.compress(rows))


def ok(reply):
    assert reply["ok"], reply
    return reply["value"]


def failed(reply):
    assert not reply["ok"], reply
    return reply["error"]


@pytest.fixture
def page(lockvale, world):
    """A vault page in a program of its own, with an indicator host on the bus."""
    open_page(lockvale, world.vault_url + "/bridge.html")
    return lockvale.driver


# -- images -------------------------------------------------------------------------------

def test_an_image_from_bytes_gives_its_size_and_pixels_until_closed(page):
    rid = ok(invoke(page, "image/from_bytes", {"bytes": list(png_bytes(3, 2, (10, 20, 30, 255)))}))
    assert ok(invoke(page, "image/size", {"rid": rid})) == {"width": 3, "height": 2}
    assert ok(invoke(page, "image/rgba", {"rid": rid})) == [10, 20, 30, 255] * 6
    ok(invoke(page, "resource/close", {"rid": rid}))
    assert "not an open image" in failed(invoke(page, "image/size", {"rid": rid}))
    # Closed twice: an error, and the program goes on answering.
    failed(invoke(page, "resource/close", {"rid": rid}))
    assert ok(invoke(page, "app/name")) == "Lockvale"


def test_an_image_from_pixels_keeps_them_and_checks_their_count(page):
    pixels = [1, 2, 3, 4, 5, 6, 7, 8]
    rid = ok(invoke(page, "image/new", {"rgba": pixels, "width": 2, "height": 1}))
    assert ok(invoke(page, "image/rgba", {"rid": rid})) == pixels
    assert "7 bytes given" in failed(invoke(page, "image/new", {"rgba": pixels[:7], "width": 2, "height": 1}))
    assert "too large" in failed(invoke(page, "image/new", {"rgba": [], "width": 2**32, "height": 2**32}))


def test_image_files_are_read_only_when_they_are_images(page, tmp_path):
    picture = tmp_path / "picture.png"
    picture.write_bytes(png_bytes(4, 4, (0, 0, 255, 128)))
    rid = ok(invoke(page, "image/from_path", {"path": str(picture)}))
    assert ok(invoke(page, "image/size", {"rid": rid})) == {"width": 4, "height": 4}

    # A file that is no image, a device and a missing file read alike, and never quote content.
    secret = tmp_path / "notes.txt"
    secret.write_text("vault-master-password-hint\n")
    for path in (str(secret), "/dev/zero", str(tmp_path / "none.png")):
        error = failed(invoke(page, "image/from_path", {"path": path}))
        assert error == 'no image can be read from the file "%s"' % path
    assert "not an image" in failed(invoke(page, "image/from_bytes", {"bytes": list(b"plain text")}))


# -- menus --------------------------------------------------------------------------------

def test_a_page_menu_bar_shows_in_the_window_and_reports_activations(page, lockvale, xscreen):
    before = ok(invoke(page, "webview/size"))
    assert before["height"] == 800
    menu = ok(invoke(page, "menu/new", {"kind": "menu", "items": [
        {"kind": "item", "id": "page-hello", "text": "Hello", "accelerator": "CmdOrCtrl+H"}]}))
    items = ok(invoke(page, "menu/items", {"rid": menu}))
    assert [(i["id"], i["kind"], i["text"]) for i in items] == [("page-hello", "item", "Hello")]
    assert ok(invoke(page, "menu/get", {"rid": menu, "id": "page-hello"}))["rid"] == items[0]["rid"]
    page.execute_async_script(LISTEN, "menu:activated")
    ok(invoke(page, "menu/set_as_window_menu", {"rid": menu}))
    after = wait_until(lambda: (s := ok(invoke(page, "webview/size")))["height"] < 800 and s, 10,
                       what="the web view to make room for the menu bar")
    assert after["width"] == before["width"]

    window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
    geometry = window.geometry()
    bar_height = 800 - after["height"]
    # The bar's one item sits at its left end. GTK takes a release that follows the press
    # too quickly for the end of the press's own selection, so the button is held a while.
    pointer_to(geometry.x + 15, geometry.y + bar_height // 2)
    subprocess.run(["xdotool", "mousedown", "1", "sleep", "0.8", "mouseup", "1"], check=True, timeout=30)
    wait_until(lambda: any(e["payload"] == {"id": "page-hello"} for e in received(page)), 10,
               what="the activation to reach the page")


def test_menu_items_change_and_refuse_what_they_cannot_do(page):
    check = ok(invoke(page, "menu/new", {"kind": "check", "id": "pin", "text": "Pin", "checked": True}))
    plain = ok(invoke(page, "menu/new", {"kind": "item", "text": "Plain"}))
    sub = ok(invoke(page, "menu/new", {"kind": "submenu", "text": "More", "items": [check]}))
    ok(invoke(page, "menu/set_checked", {"rid": check, "checked": False}))
    assert ok(invoke(page, "menu/is_checked", {"rid": check})) is False
    ok(invoke(page, "menu/set_text", {"rid": plain, "text": "Renamed"}))
    assert ok(invoke(page, "menu/text", {"rid": plain})) == "Renamed"
    ok(invoke(page, "menu/set_enabled", {"rid": plain, "enabled": False}))
    assert ok(invoke(page, "menu/is_enabled", {"rid": plain})) is False
    ok(invoke(page, "menu/prepend", {"rid": sub, "items": [plain]}))
    assert [i["text"] for i in ok(invoke(page, "menu/items", {"rid": sub}))] == ["Renamed", "Pin"]
    assert ok(invoke(page, "menu/remove_at", {"rid": sub, "position": 0}))["text"] == "Renamed"
    assert "checked state" in failed(invoke(page, "menu/is_checked", {"rid": plain}))
    assert "inside itself" in failed(invoke(page, "menu/append", {"rid": sub, "items": [sub]}))
    assert "holds no items" in failed(invoke(page, "menu/append", {"rid": plain, "items": [check]}))
    assert "unknown modifier" in failed(invoke(page, "menu/set_accelerator",
                                               {"rid": plain, "accelerator": "Hyper+X"}))
    default = ok(invoke(page, "menu/create_default"))
    assert len(ok(invoke(page, "menu/items", {"rid": default}))) >= 3
    ok(invoke(page, "menu/set_as_macos_help_menu", {"rid": default}))


# -- tray icons ---------------------------------------------------------------------------

def page_icon_files(runtime_dir, pid):
    return sorted((Path(runtime_dir) / ICON_SUBDIRECTORY).glob(f"{ICON_PREFIX}{pid}-*"))


def withdrawn(host, item):
    """Passive, or no longer on the bus at all: either way the host shows it no more.
    (The host's status log is per process, so the item's own properties are asked.)"""
    try:
        return host.properties(item)["Status"] == "Passive"
    except Exception:  # noqa: BLE001 - the object has been unexported
        return True


def test_a_page_tray_icon_shows_its_menu_changes_and_goes(page, lockvale, tray_host, app_home):
    own = tray_host.wait_for_item()  # the program's own icon comes first
    red = ok(invoke(page, "image/new", {"rgba": [255, 0, 0, 255] * 4, "width": 2, "height": 2}))
    menu = ok(invoke(page, "menu/new", {"kind": "menu", "items": [
        {"kind": "item", "id": "page-tray-open", "text": "Open Vault"},
        {"kind": "separator"},
        {"kind": "check", "id": "page-tray-pin", "text": "Pinned"}]}))
    made = ok(invoke(page, "tray/new", {"id": "page-tray", "icon": red, "menu": menu,
                                         "tooltip": "Vault", "title": "3"}))
    assert ok(invoke(page, "tray/get_by_id", {"id": "page-tray"})) == made["rid"]
    item = tray_host.wait_for_item(exclude=[own])
    assert item.sender == own.sender and item.path != own.path
    assert tray_host.menu_labels(item) == ["Open Vault", "", "Pinned"]
    assert tray_host.properties(item).get("XAyatanaLabel", "3") == "3"
    assert tray_host.properties(item)["Title"] == "Vault", "the tooltip is the item's title"
    first_icon = tray_host.properties(item)["IconName"]
    assert Path(first_icon).is_file()

    page.execute_async_script(LISTEN, "menu:activated")
    tray_host.click(item, "Open Vault")
    wait_until(lambda: any(e["payload"] == {"id": "page-tray-open"} for e in received(page)), 10,
               what="the tray item's activation to reach the page")

    blue = ok(invoke(page, "image/new", {"rgba": [0, 0, 255, 255] * 4, "width": 2, "height": 2}))
    ok(invoke(page, "tray/set_icon", {"rid": made["rid"], "icon": blue}))
    ok(invoke(page, "tray/set_title", {"rid": made["rid"], "title": "4"}))
    second_icon = wait_until(lambda: (n := tray_host.properties(item)["IconName"]) != first_icon and n, 10,
                             what="the new icon")
    assert Path(second_icon).is_file() and not Path(first_icon).exists()
    wait_until(lambda: tray_host.properties(item).get("XAyatanaLabel") == "4", 10, what="the new title")

    assert ok(invoke(page, "tray/remove_by_id", {"id": "page-tray"})) is True
    wait_until(lambda: withdrawn(tray_host, item), 10, what="the page icon to be withdrawn")
    assert not Path(second_icon).exists()
    assert ok(invoke(page, "tray/get_by_id", {"id": "page-tray"})) is None
    failed(invoke(page, "resource/close", {"rid": made["rid"]}))
    # The program's own icon is untouched.
    assert tray_host.properties(own)["Status"] == "Active"


@pytest.mark.parametrize("path,reason", [
    # Root owns /tmp; anybody else finds it belongs to another user.
    ("/tmp", "writable by other users" if os.geteuid() == 0 else "another user"),
    ("icons", "not an absolute path"),
    ("../icons", "not an absolute path"),
])
def test_tray_icon_files_go_only_to_private_directories(page, path, reason):
    made = ok(invoke(page, "tray/new", {"id": "dir-check"}))
    assert reason in failed(invoke(page, "tray/set_temp_dir_path", {"rid": made["rid"], "path": path}))
    assert reason in failed(invoke(page, "tray/new", {"id": "other", "tempDirPath": path}))


def test_a_private_directory_takes_the_page_icon_files(page, tmp_path):
    private = tmp_path / "icons"
    private.mkdir(mode=0o700)
    made = ok(invoke(page, "tray/new", {"id": "private-dir", "tempDirPath": str(private)}))
    files = list(private.iterdir())
    assert len(files) == 1 and files[0].name.startswith(ICON_PREFIX)
    shared = tmp_path / "shared"
    shared.mkdir()
    shared.chmod(0o777)
    assert "writable by other users" in failed(
        invoke(page, "tray/set_temp_dir_path", {"rid": made["rid"], "path": str(shared)}))
    ok(invoke(page, "resource/close", {"rid": made["rid"]}))
    assert list(private.iterdir()) == []


# -- a page item with the id "quit" ---------------------------------------------------------

class StatusRecordingSession(LockvaleSession):
    """The program under WebDriver through a wrapper that writes its exit status to a file."""

    def __init__(self, binary, env, tmp_path):
        wrapper = tmp_path / "lockvale-wrapper"
        status = tmp_path / "exit-status"
        wrapper.write_text(f'#!/bin/sh\n"{binary}" "$@"\necho $? > "{status}"\n')
        wrapper.chmod(0o755)
        self.status_file = status
        self.binary = binary
        self.server = WebDriverServer(env, str(tmp_path / "webdriver-wrapped.log"))
        self.driver = None
        self.pid = None
        try:
            self.driver = webdriver.Remote(command_executor=self.server.url,
                                           options=LockvaleOptions(str(wrapper)))
            real = os.path.realpath(binary)
            self.pid = wait_until(
                lambda: next((p for p in processes.descendants_of(self.server.process.pid)
                              if processes.executable_of(p) == real), None),
                30, what="the wrapped program")
        except BaseException:
            self.close()
            raise


def test_a_page_item_with_the_id_quit_ends_the_program_with_status_0(
        binary, program_env, tmp_path, tray_host, world, app_home):
    session = StatusRecordingSession(binary, program_env, tmp_path)
    try:
        session.wait_for_page(world.vault_start_page)
        open_page(session, world.vault_url + "/bridge.html")
        own = tray_host.wait_for_item()
        menu = ok(invoke(session.driver, "menu/new", {"kind": "menu", "items": [
            {"kind": "item", "id": "quit", "text": "Leave"}]}))
        ok(invoke(session.driver, "tray/new", {"id": "quitter", "menu": menu}))
        item = tray_host.wait_for_item(exclude=[own])
        page_icons = page_icon_files(app_home["XDG_RUNTIME_DIR"], session.pid)
        assert len(page_icons) == 2  # the program's and the page's
        tray_host.click(item, "Leave")
        wait_until(lambda: session.status_file.exists(), 30, what="the program to end")
        assert session.status_file.read_text().strip() == "0"
        # The orderly exit withdrew both icons and deleted their files.
        assert page_icon_files(app_home["XDG_RUNTIME_DIR"], session.pid) == []
    finally:
        session.close()
