"""Text the vault copies to the X clipboard: offered with the secret hint that clipboard-
history tools honour and without the storing target, cleared after a short time and at
Quit, while copies by anyone else are left as they are.

The copies are made by a real click on the clipboard page's button (the engine lets a
page write the clipboard only within a person's click); vault/clipboard-copy.js says what
each address makes the page copy. The program's clearing delay is shortened for this
file with its test-only switch, which can only ever shorten it."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.parse

import pytest

from harness import clipboard
from harness.homes import start_on_vault
from harness.processes import is_running
from harness.driver import program_environment
from harness.homes import private_home
from harness.real_input import click, click_at, pointer_to, xdotool
from harness.waiting import wait_until

LIFETIME_MS = 3000
LIFETIME = {"LOCKVALE_TEST_CLIPBOARD_CLEAR_MS": str(LIFETIME_MS)}
# Longer than the shortened delay, with room for a slow machine.
PAST_LIFETIME = LIFETIME_MS / 1000 + 4
SUB = "https://app.vault.lockvale.test"


def page_address(base, how, text, html="", frame=None):
    query = {"how": how, "text": text}
    if html:
        query["html"] = html
    if frame:
        query["frame"] = frame
    return f"{base}/clipboard.html?{urllib.parse.urlencode(query)}"


def wait_for_clipboard_text(text):
    return wait_until(lambda: clipboard.read() == text.encode(), 10,
                      what=f"the clipboard to hold {text!r}")


def wait_until_empty(timeout):
    wait_until(lambda: clipboard.targets() == [], timeout, interval=0.1,
               what="the clipboard to be empty")


class ClipboardPage:
    def __init__(self, session):
        self.session = session
        self.driver = session.driver

    def open(self, address):
        self.driver.get(address)
        self.session.wait_for_page(address)

    def copy(self, in_frame=False):
        """A person's click on the page's Copy button (or the frame's, which may be of
        another origin: its place is found from both sides)."""
        frame_x = frame_y = 0
        if in_frame:
            frame = self.driver.find_element("id", "copy-frame")
            frame_x, frame_y = self.driver.execute_script(
                "const f = arguments[0], r = f.getBoundingClientRect();"
                "return [r.left + f.clientLeft, r.top + f.clientTop];", frame)
            self.driver.switch_to.frame(frame)
        try:
            before = len(wait_until(lambda: self.driver.execute_script(
                "return document.readyState === 'complete' && window.lvCopyResults"
                " && {results: window.lvCopyResults}"), 10,
                what="the page's copy button")["results"])
            x, y = self.driver.execute_script(
                "const r = document.getElementById('copy').getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];")
            click_at(self.session, round(frame_x + x), round(frame_y + y))
            results = wait_until(
                lambda: (r := self.driver.execute_script("return window.lvCopyResults"))[before:],
                10, what="the page to copy")
            assert results == ["copied"], results
        finally:
            self.driver.switch_to.default_content()


@pytest.fixture(scope="class")
def page(tmp_path_factory, binary, world):
    with start_on_vault(binary, world, tmp_path_factory.mktemp("clipboard"), env=LIFETIME) as session:
        yield ClipboardPage(session)


def assert_marked_secret(text):
    offered = clipboard.targets()
    assert clipboard.HINT in offered, offered
    assert clipboard.read(clipboard.HINT) == b"secret"
    assert clipboard.STORING not in offered, offered
    assert clipboard.read() == text.encode()


def assert_left_as_the_engine_made_it(text):
    offered = clipboard.targets()
    assert clipboard.HINT not in offered, offered
    assert clipboard.STORING in offered, offered
    assert clipboard.read() == text.encode()


class TestVaultCopies:
    @pytest.mark.parametrize("how", ["writeText", "write", "copy", "cut", "selection"])
    def test_the_vaults_text_is_marked_secret_never_stored_and_cleared(self, page, world, how):
        text = f"pw-{how}-{time.monotonic_ns()}"
        page.open(page_address(world.vault_url, how, text))
        with clipboard.ClipboardWatcher() as watcher:
            page.copy()
            wait_for_clipboard_text(text)
            assert_marked_secret(text)
            # A history tool that looks the moment the clipboard changes hands already
            # finds the hint: the engine's own offer is never what it sees.
            looks = [first for kind, _, first in watcher.changes if kind == "set" and isinstance(first, list)]
            assert looks, watcher.changes
            assert all(clipboard.HINT in first for first in looks), watcher.changes
        wait_until_empty(PAST_LIFETIME)

    def test_a_persons_ctrl_c_in_the_vault_and_a_vault_frames_write_are_the_vaults(self, page, world):
        # Ctrl+C of a selected field, pressed on the keyboard.
        text = f"pw-ctrl-c-{time.monotonic_ns()}"
        page.open(page_address(world.vault_url, "writeText", ""))
        click(page.session, page.driver.find_element("id", "copy-source"))
        page.driver.execute_script(
            "const f = document.getElementById('copy-source'); f.value = arguments[0]; f.select();", text)
        xdotool("key", "ctrl+c")
        wait_for_clipboard_text(text)
        assert_marked_secret(text)

        # navigator.clipboard.writeText in a frame of the vault origin.
        text = f"pw-vault-frame-{time.monotonic_ns()}"
        page.open(page_address(world.vault_url, "writeText", "",
                               frame="/clipboard.html?" + urllib.parse.urlencode(
                                   {"how": "writeText", "text": text})))
        page.copy(in_frame=True)
        wait_for_clipboard_text(text)
        assert_marked_secret(text)

    def test_a_rich_copy_keeps_its_html_for_pasting_here_and_elsewhere(self, page, world):
        text, html = f"rich-{time.monotonic_ns()}", "<b>bold</b> words"
        page.open(page_address(world.vault_url, "rich", text, html=html))
        page.copy()
        wait_for_clipboard_text(text)
        assert_marked_secret(text)
        assert "text/html" in clipboard.targets()
        pasted_elsewhere = clipboard.read("text/html").decode()
        assert "<b" in pasted_elsewhere and "bold</b>" in pasted_elsewhere, pasted_elsewhere

        # Pasting into the vault with a person's Ctrl+V gives the page the same parts.
        click(page.session, page.driver.find_element("id", "paste-target"))
        xdotool("key", "ctrl+v")
        pasted = wait_until(lambda: page.driver.execute_script("return window.lvPasted"), 10,
                            what="the page to see the paste")
        assert pasted["text"] == text
        assert "text/html" in pasted["types"], pasted
        assert "bold</b>" in pasted["html"], pasted

    def test_a_later_copy_by_another_client_is_left_alone(self, page, world):
        text = f"pw-then-other-{time.monotonic_ns()}"
        page.open(page_address(world.vault_url, "writeText", text))
        page.copy()
        wait_for_clipboard_text(text)
        assert_marked_secret(text)

        clipboard.copy_as_another_client("a person's own copy")
        wait_for_clipboard_text("a person's own copy")
        time.sleep(PAST_LIFETIME)  # the vault copy's clearing time comes and goes
        assert clipboard.read() == b"a person's own copy"
        assert clipboard.HINT not in clipboard.targets()


class TestOtherOrigins:
    """Copies by documents that are not of the vault origin: neither hint nor clearing.
    (Frames of other sites are refused by the navigation policy and never load.)"""

    @pytest.mark.parametrize("where", ["subdomain-page", "other-port-page", "subdomain-frame"])
    @pytest.mark.parametrize("how", ["writeText", "selection"])
    def test_another_origins_copy_is_left_as_the_engine_made_it(self, page, world, where, how):
        text = f"other-{where}-{how}-{time.monotonic_ns()}"
        if where == "subdomain-frame":
            page.open(page_address(world.vault_url, how, "", frame=page_address(SUB, how, text)))
            page.copy(in_frame=True)
        else:
            page.open(page_address(SUB if where == "subdomain-page" else world.vault_on_second_port, how, text))
            page.copy()
        wait_for_clipboard_text(text)
        assert_left_as_the_engine_made_it(text)

    @pytest.mark.parametrize("base", ["vault", SUB])
    def test_no_page_can_reach_the_watch_scripts_handler(self, page, world, base):
        page.open(page_address(world.vault_url if base == "vault" else base, "writeText", ""))
        assert page.driver.execute_script(
            "const h = window.webkit && window.webkit.messageHandlers;"
            "return h ? typeof h.lockvaleClipboard : 'no handlers';") in ("undefined", "no handlers")

    def test_a_frame_copying_the_vaults_text_right_after_it_is_not_the_vault(self, page, world):
        # The vault copies a selection; a frame of a subdomain copies the very same text
        # a moment later (the report of the vault's copy is used up by the vault's copy).
        text = f"same-{time.monotonic_ns()}"
        page.open(page_address(world.vault_url, "selection", text,
                               frame=page_address(SUB, "selection", text)))
        page.copy()
        wait_for_clipboard_text(text)
        assert_marked_secret(text)
        page.copy(in_frame=True)
        wait_until(lambda: clipboard.STORING in clipboard.targets(), 10,
                   what="the frame's copy to reach the clipboard")
        assert_left_as_the_engine_made_it(text)
        time.sleep(PAST_LIFETIME)
        assert clipboard.read() == text.encode(), "the frame's copy was cleared"


class TestQuit:
    def test_quit_clears_the_vaults_copy_before_the_program_ends(self, lockvale, tray_host, world):
        # The real delay (30 s) is far off: only Quit can clear the copy here.
        page = ClipboardPage(lockvale)
        text = f"pw-quit-{time.monotonic_ns()}"
        page.open(page_address(world.vault_url, "writeText", text))
        page.copy()
        wait_for_clipboard_text(text)
        assert_marked_secret(text)
        item = tray_host.wait_for_item()
        with clipboard.ClipboardWatcher() as watcher:
            tray_host.click(item, "Quit")
            wait_until(lambda: not is_running(lockvale.pid), 20, what="the program to end")
            time.sleep(0.5)  # the display server's last word on the clipboard arrives
            changes = watcher.changes
        assert clipboard.targets() == []
        # The program cleared the clipboard itself; it did not merely vanish with it, which
        # leaves a clipboard manager free to keep what it had read.
        assert changes == [("set", None, None)], changes


# -- on Wayland ------------------------------------------------------------------------------

class WestonWithSeat:
    """weston on its X11 back end, in a window on the sandbox's screen: unlike its headless
    back end it has a seat (keyboard and pointer), without which there is no clipboard at
    all (and the engine's copy crashes in GDK). Its kiosk shell gives the one window the
    whole output and the keyboard; keys pressed in weston's X window (xdotool) reach that
    window as a person's would."""

    SOCKET = "wl-clip"

    def __init__(self, log_path):
        self.runtime_dir = tempfile.mkdtemp(prefix="wl-")
        os.chmod(self.runtime_dir, 0o700)
        self._log = open(log_path, "ab")
        self._helpers = []
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--width=1600",
             "--height=1000", f"--socket={self.SOCKET}", "--no-config", "--idle-time=0",
             "--shell=kiosk-shell.so"],
            env={**os.environ, "XDG_RUNTIME_DIR": self.runtime_dir}, stdin=subprocess.DEVNULL,
            stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)
        wait_until(lambda: os.path.exists(os.path.join(self.runtime_dir, self.SOCKET)), 20,
                   what="weston's socket")

    def client_env(self):
        return {"WAYLAND_DISPLAY": self.SOCKET, "GDK_BACKEND": "wayland",
                "XDG_RUNTIME_DIR": self.runtime_dir}

    def _client_env(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(self.client_env())
        return env

    def paste(self, *args):
        return subprocess.run(["wl-paste", *args], env=self._client_env(), capture_output=True,
                              timeout=10)

    def types(self):
        result = self.paste("--list-types")
        return result.stdout.decode().split() if result.returncode == 0 else []

    def copy_as_another_client(self, text):
        """wl-copy takes the clipboard and serves it until someone else takes it."""
        helper = subprocess.Popen(["wl-copy", "--foreground", text], env=self._client_env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._helpers.append(helper)

    def key(self, keys):
        """A key press and release on weston's keyboard, for the window that has it."""
        # weston's window is the only one on the screen, at its top left corner.
        pointer_to(800, 500)
        window = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell").split())["WINDOW"]
        focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                                 timeout=10).stdout.strip()
        if focused != window:
            xdotool("windowfocus", "--sync", window)
            time.sleep(0.3)  # weston hands the keyboard to its window once it sees the focus
        xdotool("key", keys)

    def stop(self):
        for helper in self._helpers:
            helper.kill()
            helper.wait(timeout=10)
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        self._log.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


@pytest.fixture
def weston_with_seat(tmp_path):
    compositor = WestonWithSeat(tmp_path / "weston.log")
    yield compositor
    compositor.stop()


class TestWayland:
    def test_the_vaults_copy_is_marked_and_cleared_at_the_next_key(self, weston_with_seat,
                                                                   start_session, tmp_path, world):
        # A Wayland client may replace or clear the clipboard only in answer to an input
        # event newer than the copy, so the program does both at the next press or release
        # of a key or button in the window.
        weston = weston_with_seat
        env = program_environment({**private_home(tmp_path), **weston.client_env(), **LIFETIME})
        env.pop("DISPLAY", None)
        session = start_session(env=env)
        address = page_address(world.vault_url, "writeText", "")
        session.driver.get(address)
        session.wait_for_page(address)

        def copy_with_ctrl_c(text):
            session.driver.execute_script(
                "const f = document.getElementById('copy-source'); f.value = arguments[0];"
                " f.focus(); f.select();", text)
            weston.key("ctrl+c")
            wait_until(lambda: weston.paste("--no-newline").stdout == text.encode(), 10,
                       what=f"wl-paste to paste {text!r}")

        text = f"pw-wayland-{time.monotonic_ns()}"
        copy_with_ctrl_c(text)
        weston.key("shift")
        wait_until(lambda: clipboard.HINT in weston.types(), 10, what="the hint to be offered")
        offered = weston.types()
        assert clipboard.STORING not in offered, offered
        assert weston.paste("--type", clipboard.HINT).stdout == b"secret"
        assert weston.paste("--no-newline").stdout == text.encode()

        time.sleep(PAST_LIFETIME)
        weston.key("shift")
        # The program's offer is gone. (weston's own clipboard then offers a copy of the
        # text that it took when the program offered it: the compositor's doing.)
        wait_until(lambda: clipboard.HINT not in weston.types(), 10,
                   what="the program to clear its offer")
        assert "UTF8_STRING" not in weston.types()

        # Another client's later copy is never cleared.
        later = f"pw-wayland-then-other-{time.monotonic_ns()}"
        copy_with_ctrl_c(later)
        weston.key("shift")
        wait_until(lambda: clipboard.HINT in weston.types(), 10, what="the hint to be offered")
        weston.copy_as_another_client("a person's own copy")
        wait_until(lambda: weston.paste("--no-newline").stdout == b"a person's own copy", 10,
                   what="the other client's copy")
        time.sleep(PAST_LIFETIME)
        weston.key("shift")
        time.sleep(0.5)
        assert weston.paste("--no-newline").stdout == b"a person's own copy"
