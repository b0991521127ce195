"""Saving the files a vault page hands out (exports and attachments), as a person does it:
the save dialog is answered with real X input (xdotool), and the files are read from the
disk afterwards.

One program serves the module: each test starts from the vault's saves page
(sample-vault/vault/saves.html, with saves.js) and leaves no dialog open."""

import os
import stat
import subprocess
import time
import urllib.parse
from pathlib import Path

import pytest
from Xlib.error import XError

from harness import accessible, xwin
from harness.driver import LockvaleSession, program_environment
from harness.homes import private_home
from harness.launchers import StubLaunchers
from harness.real_input import _centre_in_view, _view_origin, click, pointer_to, xdotool
from harness.server_log import ServerLog
from harness.tray_host import TrayHost
from harness.waiting import wait_until

SAVES_PAGE = "https://vault.lockvale.test/saves.html"
SUB_SAVES_PAGE = "https://app.vault.lockvale.test/saves.html"
OTHER_PORT_SAVES_PAGE = f"https://vault.lockvale.test:{os.environ.get('LV_VAULT_SECOND_PORT', '8443')}/saves.html"
SAVE_DIALOG_TITLE = "Save File"
MAIN_WINDOW_TITLE = "Lockvale \u2014 Password Manager"
LOG_DOMAIN = "lockvale-desktop"


class Saver:
    """The program on a home of its own whose desktop download folder is ~/Downloads."""

    def __init__(self, base, binary):
        self.launchers = StubLaunchers(base / "launchers")
        overrides = private_home(base)
        self.home = Path(overrides["HOME"])
        self.downloads = self.home / "Downloads"
        self.downloads.mkdir(mode=0o700)
        config = Path(overrides["XDG_CONFIG_HOME"])
        (config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.recent_files = Path(overrides["XDG_DATA_HOME"]) / "recently-used.xbel"
        # NO_AT_BRIDGE unset: the outcome bar is read as a screen reader reads it.
        overrides.update(PATH=self.launchers.path_with_stubs(), G_MESSAGES_DEBUG=LOG_DOMAIN, NO_AT_BRIDGE=None)
        self.log = base / "webdriver.log"
        self.session = LockvaleSession(binary, program_environment(overrides), str(self.log))

    @property
    def driver(self):
        return self.session.driver

    def open_saves_page(self, address=SAVES_PAGE):
        self.driver.execute_script("location.href = arguments[0]", address)
        self.session.wait_for_page(address)
        wait_until(lambda: self.driver.execute_script("return typeof lvSave === 'function'"), 10,
                   what="the saves page's script")
        return self.driver.execute_script("return window.lvLoadId")

    def start(self, kind, name, content):
        self.driver.execute_script("lvSave(arguments[0], arguments[1], arguments[2])", kind, name, content)

    def files(self, folder=None):
        """Every entry of the folder (the download folder by default), hidden ones too."""
        return sorted(p.name for p in (folder or self.downloads).iterdir())

    def refusals(self):
        return [line for line in self.log.read_text(errors="replace").splitlines()
                if "download of" in line and "refused" in line]


@pytest.fixture(scope="module")
def saver(tmp_path_factory, binary, world):
    with TrayHost():
        saver = Saver(tmp_path_factory.mktemp("saving"), binary)
        saver.server_log = ServerLog(world.server_log)
        try:
            saver.session.wait_for_page(world.vault_start_page)
            yield saver
        finally:
            saver.session.close()


@pytest.fixture
def page(saver):
    """The saves page, freshly loaded, with an empty download folder; checks afterwards
    that no save dialog was left open."""
    for entry in saver.downloads.iterdir():
        entry.unlink()
    saver.open_saves_page()
    yield saver

    def open_dialogs():
        return [w for w in program_windows(saver).values() if w.title == SAVE_DIALOG_TITLE]
    try:
        wait_until(lambda: not open_dialogs(), 5, what="every save dialog to close")
    except Exception:
        for window in open_dialogs():
            keys(window, "Escape")
        raise


# --- The dialog, answered as a person would --------------------------------------------

def _still(probe):
    """The probe's answer about a window, or False when the window has just gone."""
    try:
        return probe()
    except XError:
        return False


class ShownWindow:
    def __init__(self, window):
        self.id = window.id
        self.title = window.title()


def windows_of_pid(pid):
    """The shown top-level windows of the process (no menus or pop-ups: those take no close
    request), by id."""
    with xwin.XScreen() as screen:
        shown = [w for w in screen.windows_of(pid)
                 if _still(lambda: w.is_viewable() and "WM_DELETE_WINDOW" in w.protocols())]
        return {window.id: window for window in (_still(lambda: ShownWindow(w)) for w in shown) if window}


def program_windows(saver):
    return windows_of_pid(saver.session.pid)


def wait_for_dialog(saver, timeout=20):
    with xwin.XScreen() as screen:
        return screen.wait_for_window(saver.session.pid, title=SAVE_DIALOG_TITLE, timeout=timeout)


def wait_for_new_window(saver, known, timeout=10):
    """A window of the program that was not among `known` (the overwrite question)."""
    seen = set()

    def probe():
        # Seen on two looks in a row: GTK maps and drops windows of its own on the way.
        fresh = [w for wid, w in program_windows(saver).items() if wid not in known]
        stable = [w for w in fresh if w.id in seen]
        seen.update(w.id for w in fresh)
        time.sleep(0.1)
        return stable[0] if stable else None
    return wait_until(probe, timeout, what="a new window of the program")


def dialog_gone(saver, dialog):
    return dialog.id not in program_windows(saver)


def keys(window, *pressed):
    xdotool("windowfocus", "--sync", window.id)
    xdotool("key", "--delay", "60", *pressed)


def answer_with_path(saver, dialog, path):
    """Types a whole path into the dialog's name field and presses Return."""
    keys(dialog, "ctrl+a")
    xdotool("type", "--delay", "15", str(path))
    keys(dialog, "Return")


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def staging_left(folder):
    return any(p.name.startswith(".lockvale-save-") for p in folder.iterdir())


def wait_for_file(path, content, timeout=20):
    """The file holds `content`, and the private directory it came through is gone (it
    goes right after the rename)."""
    try:
        wait_until(lambda: path.exists() and path.read_bytes() == content and not staging_left(path.parent),
                   timeout, what=f"{path} with the page's content")
    except Exception:
        print("folder holds", sorted(p.name for p in path.parent.iterdir()))
        raise


# --- Saves that work ------------------------------------------------------------------

@pytest.mark.parametrize("kind", ["blob-link", "blob-link-revoked", "data-link", "https-link", "attachment"])
def test_a_vault_save_opens_the_dialog_and_writes_the_chosen_file_owner_only(page, kind):
    content = f"every password, through {kind}\n"
    page.start(kind, f"vault-export-{kind}.json", content)
    dialog = wait_for_dialog(page)
    # Return as it stands: the proposed name in the proposed folder.
    keys(dialog, "Return")
    saved = page.downloads / f"vault-export-{kind}.json"
    wait_for_file(saved, content.encode())
    assert mode_of(saved) == 0o600
    wait_until(lambda: page.files() == [saved.name], 10, what="no file but the saved one")


@pytest.mark.parametrize("kind", ["blob-location", "blob-open"])
def test_a_blob_address_the_page_goes_to_is_saved_where_the_person_says(page, tmp_path, kind):
    content = f"decrypted attachment, through {kind}"
    load = page.driver.execute_script("return window.lvLoadId")
    page.start(kind, "unused", content)
    dialog = wait_for_dialog(page)
    chosen = page.home / f"chosen-{kind}.bin"
    answer_with_path(page, dialog, chosen)
    wait_for_file(chosen, content.encode())
    assert mode_of(chosen) == 0o600
    assert page.driver.execute_script("return window.lvLoadId") == load, "the page stayed"


def test_a_clicked_download_link_is_saved(page):
    click(page.session, page.driver.find_element("id", "data-link"))
    dialog = wait_for_dialog(page)
    keys(dialog, "Return")
    saved = page.downloads / "clicked-export.json"
    wait_for_file(saved, b'{"items":[]}')
    assert mode_of(saved) == 0o600


@pytest.mark.parametrize("suggested, tail", [
    ("../../.bash\x1b[2Jrc", "rc"), ("/etc/.profile", "profile"), ("..\\..\\.ssh\\config", "config")])
def test_the_proposed_name_has_no_folder_no_leading_dot_and_no_control_character(page, suggested, tail):
    home_before = page.files(page.home)
    page.start("blob-link", suggested, "not a shell profile")
    dialog = wait_for_dialog(page)
    keys(dialog, "Return")
    wait_until(lambda: len(page.files()) == 1 and (page.downloads / page.files()[0]).is_file(), 20,
               what="one saved file")
    name = page.files()[0]
    saved = page.downloads / name
    wait_for_file(saved, b"not a shell profile")
    assert not name.startswith(".") and "/" not in name and "\\" not in name
    assert not any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in name), repr(name)
    assert name.rstrip("_").endswith(tail), name
    assert page.files(page.home) == home_before


def test_a_name_cut_to_the_longest_length_is_saved(page):
    """A server file whose name the proposal cuts to 255 bytes: the engine's partial file
    for it, while it comes in, must still fit in the folder."""
    name = "a" * 300 + ".json"
    page.start("attachment", name, "a long name")
    keys(wait_for_dialog(page), "Return")
    saved = page.downloads / ("a" * 250 + ".json")
    wait_for_file(saved, b"a long name")
    assert page.files() == [saved.name]


def test_cancel_writes_nothing(page):
    page.start("blob-link", "cancelled.json", "secret")
    dialog = wait_for_dialog(page)
    keys(dialog, "Escape")
    wait_until(lambda: dialog_gone(page, dialog), 10, what="the dialog to close")
    # The next save's dialog comes only after the cancelled one has been dealt with.
    page.start("blob-link", "after-cancel.json", "later")
    keys(wait_for_dialog(page), "Return")
    wait_for_file(page.downloads / "after-cancel.json", b"later")
    assert page.files() == ["after-cancel.json"]


def test_saving_over_a_file_asks_and_declining_leaves_it_byte_for_byte(page):
    existing = page.downloads / "vault-export.json"
    own = b"the person's own text\x00\xff\n"
    existing.write_bytes(own)
    existing.chmod(0o640)
    page.start("blob-link", "vault-export.json", "the vault's export")
    dialog = wait_for_dialog(page)
    known = program_windows(page)
    keys(dialog, "Return")
    question = wait_for_new_window(page, known)
    keys(question, "Escape")  # do not replace
    wait_until(lambda: dialog_gone(page, question), 10, what="the question to close")
    keys(dialog, "Escape")
    wait_until(lambda: dialog_gone(page, dialog), 10, what="the dialog to close")
    time.sleep(0.5)  # what a wrong program would write, it writes at once
    assert existing.read_bytes() == own
    assert mode_of(existing) == 0o640
    assert page.files() == ["vault-export.json"]

    # Confirmed, the file is replaced, and owner-only from then on.
    page.start("blob-link", "vault-export.json", "the vault's export")
    dialog = wait_for_dialog(page)
    known = program_windows(page)
    keys(dialog, "Return")
    question = wait_for_new_window(page, known)
    keys(question, "Return")
    wait_for_file(existing, b"the vault's export")
    assert mode_of(existing) == 0o600
    assert page.files() == ["vault-export.json"]


def test_a_download_cut_short_leaves_the_file_of_that_name_intact(page):
    existing = page.downloads / "cut.txt"
    existing.write_bytes(b"kept")
    page.start("cut-attachment", "cut.txt", "a long answer that never arrives whole")
    dialog = wait_for_dialog(page)
    known = program_windows(page)
    keys(dialog, "Return")
    question = wait_for_new_window(page, known)
    keys(question, "Return")  # replace it, once the new one is complete
    wait_until(lambda: dialog_gone(page, dialog), 10, what="the dialog to close")
    time.sleep(2.5)  # the server cuts the answer after 1 s
    assert existing.read_bytes() == b"kept"
    assert page.files() == ["cut.txt"], "no partial file and no staging directory left"


def test_a_fetch_in_flight_survives_a_saved_attachment(page):
    load = page.driver.execute_script("return window.lvLoadId")
    page.driver.execute_script("lvStartSlowFetch(3000)")
    time.sleep(0.3)
    page.start("https-link", "attachment.txt", "attached")
    dialog = wait_for_dialog(page)
    keys(dialog, "Return")
    wait_for_file(page.downloads / "attachment.txt", b"attached")
    wait_until(lambda: page.driver.execute_script("return window.lvSlowFetch") != "pending", 10,
               what="the fetch to end")
    assert page.driver.execute_script("return window.lvSlowFetch") == "done"
    assert page.driver.execute_script("return window.lvBeforeUnload") == 0
    assert page.driver.execute_script("return window.lvLoadId") == load


# --- Saves that are refused -------------------------------------------------------------

def in_frame(saver, script):
    """Runs `script` in the saves page's frame, as the frame's own script would."""
    saver.driver.switch_to.frame(saver.driver.find_element("id", "saves-frame"))
    try:
        return saver.driver.execute_script(script)
    finally:
        saver.driver.switch_to.default_content()


def test_a_subdomain_frame_back_from_the_page_cache_still_writes_nothing(page):
    cached = f"{SAVES_PAGE}?lv-cacheable&frame={SUB_SAVES_PAGE}%3Flv-cacheable"
    load = page.open_saves_page(cached)
    wait_until(lambda: in_frame(page, "return typeof lvSave === 'function'"), 10, what="the frame's script")
    page.driver.execute_script("location.href = arguments[0]", "https://vault.lockvale.test/second.html?lv-cacheable")
    page.session.wait_for_page("https://vault.lockvale.test/second.html?lv-cacheable")
    page.driver.back()
    page.session.wait_for_page(cached)
    assert page.driver.execute_script("return window.lvLoadId") == load, "restored from the page cache"
    before = len(page.refusals())
    in_frame(page, "lvSave('data-link', 'from-the-frame.txt', 'chosen by the frame')")
    wait_until(lambda: len(page.refusals()) - before == 1, 20, what="the frame's save to be refused")
    assert "a frame of the page shows a document of another origin" in page.refusals()[-1]
    assert page.files() == []


def test_a_subdomain_page_on_its_way_to_the_vault_saves_nothing(page):
    """While the vault page it goes to is on its way (after the redirect, before the
    commit) the view's address already reads the vault's, and the leaving page's frame
    is still there, saving every 100 ms."""
    saving_frame = f"{SUB_SAVES_PAGE}?repeat=data-link"
    page.open_saves_page(f"{SUB_SAVES_PAGE}?frame=" + urllib.parse.quote(saving_frame, safe=""))
    before = len(page.refusals())
    wait_until(lambda: len(page.refusals()) > before, 10, what="the frame to start saving")
    target = f"{SAVES_PAGE}?lv-delay=2000"
    redirect = "https://vault.lockvale.test/lv-redirect?to=" + urllib.parse.quote(target, safe="")
    page.driver.execute_script("location.href = arguments[0]", redirect)
    page.session.wait_for_page(target)
    refused = page.refusals()[before:]
    assert len(refused) >= 10, refused
    assert all("does not show a vault document" in line for line in refused)
    wait_until(lambda: page.driver.execute_script("return typeof lvSave === 'function'"), 10,
               what="the vault page's script")
    page.start("blob-link", "marker.txt", "marker")
    keys(wait_for_dialog(page), "Return")
    wait_for_file(page.downloads / "marker.txt", b"marker")
    assert page.files() == ["marker.txt"]


def test_one_save_dialog_at_a_time(page):
    before = len(page.refusals())
    page.start("blob-link", "first.txt", "first")
    dialog = wait_for_dialog(page)
    for index in range(5):
        page.start("blob-link", f"flood-{index}.txt", "flood")
    wait_until(lambda: len(page.refusals()) - before == 5, 10, what="the flood to be refused")
    assert all("a save dialog is already open" in line for line in page.refusals()[before:])
    keys(dialog, "Return")
    wait_for_file(page.downloads / "first.txt", b"first")
    assert page.files() == ["first.txt"]


SCRIPTED_KINDS = ["blob-link", "data-link", "https-link", "attachment", "blob-location"]


@pytest.mark.parametrize("other_page", [SUB_SAVES_PAGE, OTHER_PORT_SAVES_PAGE], ids=["subdomain", "other-port"])
def test_another_origin_and_a_subdomain_frame_write_nothing(page, other_page):
    before = len(page.refusals())
    home_before = page.files(page.home)
    page.open_saves_page(other_page)
    for kind in SCRIPTED_KINDS:
        page.start(kind, f"other-{kind}.txt", "chosen by another origin")
        time.sleep(0.2)
        page.driver.execute_script("location.href = arguments[0]", other_page)
        page.session.wait_for_page(other_page)
    wait_until(lambda: len(page.refusals()) - before == len(SCRIPTED_KINDS), 20,
               what="a debug line for each refused download")
    # A vault page with a subdomain frame that saves as soon as it loads.
    for count, kind in enumerate(["data-link", "https-link"], start=len(SCRIPTED_KINDS) + 1):
        page.open_saves_page(f"{SAVES_PAGE}?frame={SUB_SAVES_PAGE}%3Fauto%3D{kind}")
        wait_until(lambda: len(page.refusals()) - before == count, 20,
                   what=f"a debug line for the frame's {kind}")
    # A vault save afterwards is the marker: its dialog is the first one to appear.
    page.open_saves_page()
    page.start("blob-link", "marker.txt", "marker")
    keys(wait_for_dialog(page), "Return")
    wait_for_file(page.downloads / "marker.txt", b"marker")
    assert page.files() == ["marker.txt"]
    assert page.files(page.home) == home_before
    assert len(page.refusals()) - before == len(SCRIPTED_KINDS) + 2


# --- What the person is told --------------------------------------------------------------

def shown_bar(saver, about, timeout=15):
    """The text and buttons of the one info bar on the screen, once it speaks of `about`
    (a bar from an earlier save stays until the next one replaces it)."""
    app = accessible.application(saver.session.pid)

    def probe():
        bars = accessible.shown_bars(app)
        text = " ".join(bars[0][1]) if len(bars) == 1 else ""
        return (text, bars[0][2]) if about in text else None
    return wait_until(probe, timeout, what=f"a bar in the window about {about}")


def test_a_saved_file_is_named_in_the_window_with_a_way_to_its_folder(page):
    page.start("blob-link", "told.json", "told")
    keys(wait_for_dialog(page), "Return")
    wait_for_file(page.downloads / "told.json", b"told")
    text, buttons = shown_bar(page, "told.json")
    assert text == f"Saved \u201ctold.json\u201d in {page.downloads}"
    x, y = accessible.centre_on_screen(buttons["Open Folder"])
    pointer_to(x, y)
    time.sleep(0.2)
    xdotool("click", 1)
    page.launchers.wait_for_calls(1)
    assert page.launchers.calls()[-1]["args"][-1] == page.downloads.as_uri()
    wait_until(lambda: not accessible.shown_bars(accessible.application(page.session.pid)), 10,
               what="the bar to go")


def test_a_failed_save_is_told_with_its_reason(page):
    page.start("cut-attachment", "told-cut.txt", "a long answer that never arrives whole")
    keys(wait_for_dialog(page), "Return")
    text, buttons = shown_bar(page, "told-cut.txt")
    assert text.startswith("\u201ctold-cut.txt\u201d was not saved: ")
    assert len(text) > len("\u201ctold-cut.txt\u201d was not saved: ") + 3, "a reason"
    assert "Open Folder" not in buttons or not accessible.is_showing(buttons["Open Folder"])
    assert page.files() == []


# --- The context menu ----------------------------------------------------------------------

def pick_from_context_menu(saver, element_id, label):
    """Right-clicks the element with the X pointer and clicks the menu's item `label`
    when the menu has it (found as a screen reader finds it); Escape closes the menu
    otherwise. Returns whether the item was there."""
    element = saver.driver.find_element("id", element_id)
    x, y = _centre_in_view(saver.driver, element)
    origin_x, origin_y = _view_origin(saver.session.pid)
    pointer_to(origin_x + x, origin_y + y)
    time.sleep(0.2)
    xdotool("click", 3)
    app = accessible.application(saver.session.pid)
    items = wait_until(lambda: accessible.shown_menu_items(app), 10, what="the context menu")
    item = items.get(label)
    if item is None:
        xdotool("key", "Escape")
        return False
    item_x, item_y = accessible.centre_on_screen(item)
    pointer_to(item_x, item_y)
    time.sleep(0.2)
    xdotool("click", 1)
    return True


@pytest.mark.parametrize("element_id, label", [("external-link", "Download Linked File"),
                                               ("external-image", "Save Image As")],
                         ids=["download-linked-file", "save-image-as"])
def test_the_context_menu_saves_nothing_from_outside_the_vault_domain(page, element_id, label):
    mark = page.server_log.mark()
    assert not pick_from_context_menu(page, element_id, label)
    # A vault save afterwards is the marker: its dialog is the first one to appear.
    page.start("blob-link", "marker.txt", "marker")
    keys(wait_for_dialog(page), "Return")
    wait_for_file(page.downloads / "marker.txt", b"marker")
    assert page.server_log.requests(since=mark, host="elsewhere.test") == []
    assert page.files() == ["marker.txt"]


@pytest.mark.parametrize("element_id, label, name, content", [
    ("attachment-link", "Download Linked File", "linked-attachment.txt", b"linked attachment"),
    ("vault-image", "Save Image As", "mark.svg", (Path(__file__).parent / "sample-vault/vault/mark.svg").read_bytes()),
], ids=["download-linked-file", "save-image-as"])
def test_the_context_menu_saves_a_vault_address_through_the_dialog(page, element_id, label, name, content):
    load = page.driver.execute_script("return window.lvLoadId")
    assert pick_from_context_menu(page, element_id, label)
    keys(wait_for_dialog(page), "Return")
    saved = page.downloads / name
    wait_for_file(saved, content)
    assert mode_of(saved) == 0o600
    assert page.driver.execute_script("return window.lvLoadId") == load


# --- Recent files ---------------------------------------------------------------------------

def test_a_saved_file_stays_out_of_the_recent_files(page):
    page.start("blob-link", "exported.csv", "x")
    keys(wait_for_dialog(page), "Return")
    wait_for_file(page.downloads / "exported.csv", b"x")
    time.sleep(1)  # GTK writes its list of recent files when it is idle
    recent = page.recent_files.read_text() if page.recent_files.exists() else ""
    assert "exported.csv" not in recent


def click_on_screen(node):
    x, y = accessible.centre_on_screen(node)
    pointer_to(x, y)
    time.sleep(0.2)
    xdotool("click", 1)


def test_a_file_picked_for_an_upload_stays_out_of_the_recent_files(binary, world, tmp_path):
    """Under WebDriver the engine leaves file choosers to the automation session, so this
    program runs without it and is driven through what a screen reader sees."""
    overrides = private_home(tmp_path)
    overrides.update(NO_AT_BRIDGE=None, PATH=StubLaunchers(tmp_path / "launchers").path_with_stubs())
    home = Path(overrides["HOME"])
    recent = Path(overrides["XDG_DATA_HOME"]) / "recently-used.xbel"
    picked = home / "passwords-to-import.csv"
    picked.write_text("name,password\n")
    # No tray host of its own: the module's program may hold the one on the bus.
    program = subprocess.Popen([binary], env=program_environment(overrides, automation=False),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = accessible.application(program.pid, timeout=30)
        click_on_screen(accessible.find_in_page(app, "link", "Saving page"))
        upload = accessible.find_in_page(app, "push button", "Choose File")
        with xwin.XScreen() as screen:
            window = screen.wait_for_window(program.pid, title=MAIN_WINDOW_TITLE)
            xdotool("windowfocus", "--sync", window.id)
        known = windows_of_pid(program.pid)
        click_on_screen(upload)
        chooser = wait_until(lambda: next((w for i, w in windows_of_pid(program.pid).items()
                                           if i not in known), None), 20, what="the file chooser")
        # A typed "/" opens the chooser's location field, whatever it shows.
        keys(chooser, "slash")
        time.sleep(0.5)
        xdotool("type", "--delay", "15", str(picked)[1:])
        time.sleep(0.5)
        keys(chooser, "Return")
        wait_until(lambda: chooser.id not in windows_of_pid(program.pid), 15, what="the chooser to close")
        # The page names what it was given in its title.
        accessible.find_in_page(app, "document web", "Picked passwords-to-import.csv")
        time.sleep(1)  # GTK writes its list of recent files when it is idle
    finally:
        program.kill()
        program.wait()
    assert "passwords-to-import.csv" not in (recent.read_text() if recent.exists() else "")
