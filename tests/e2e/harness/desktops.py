"""Other desktops than the sandbox's bare Xvfb screen: a window manager on that screen
(openbox), a headless Wayland compositor (weston), and an X screen of its own (for a
HiDPI size). Each is started for the tests that ask for it and stopped after them.

Screenshots of each are read back as plain RGB pixels (ImageMagick's convert), so a test
can find what the program drew."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
from dataclasses import dataclass

from . import xwin
from .real_input import pointer_to, xdotool
from .waiting import wait_until


def _stop(process, log=None):
    """Ends a helper that this harness started, and everything in its process group."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=10)
        except ProcessLookupError:
            pass
    if log is not None:
        log.close()


def _started(process, what):
    if process.poll() is not None:
        raise RuntimeError(f"{what} ended at start with status {process.returncode}")
    return True


# -- a window manager on an X display -------------------------------------------------------

class WindowManager:
    """openbox on an X display, with its stock configuration: it frames and decorates
    windows, focuses new ones, minimises and closes them, and keeps the EWMH root
    properties (_NET_ACTIVE_WINDOW) up to date."""

    NAME = "Openbox"

    def __init__(self, display_name, log_path):
        self.display_name = display_name
        env = {**os.environ, "DISPLAY": display_name}
        self._log = open(log_path, "ab")
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        try:
            with xwin.XScreen(display_name) as screen:
                wait_until(lambda: _started(self.process, "openbox")
                           and screen.window_manager_name() == self.NAME,
                           20, what="openbox to manage the screen")
        except BaseException:
            self.stop()
            raise

    def stop(self):
        _stop(self.process, self._log)


def click(display_name, x, y, button=1):
    """A real pointer click at (x, y) on the root window's coordinates (xdotool/XTEST)."""
    pointer_to(x, y, display_name)
    xdotool("click", button, display_name=display_name)


# -- an X server of its own ---------------------------------------------------------------

class XServer:
    """A second Xvfb, on a display number that it picks itself (-displayfd)."""

    def __init__(self, width, height, log_path, depth=24):
        self._log = open(log_path, "ab")
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{width}x{height}x{depth}", "-nolisten", "tcp"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT, start_new_session=True)
        finally:
            os.close(write_end)
        try:
            with os.fdopen(read_end, "rb") as ready:
                number = ready.readline().strip()  # written once the server accepts clients
            if not number:
                raise RuntimeError("Xvfb ended before it named its display")
            self.display_name = ":" + number.decode()
        except BaseException:
            self.stop()
            raise

    def screenshot(self, path):
        return xwin.screenshot(path, self.display_name)

    def stop(self):
        _stop(self.process, self._log)


# -- a Wayland compositor -----------------------------------------------------------------

class Weston:
    """weston's headless back end with its desktop shell (a panel at the top) and the
    pixman renderer, so that screenshots show what was drawn. Its socket is in
    runtime_dir, the XDG_RUNTIME_DIR that the program gets too. (A socket's path has room
    for 107 bytes only: the directory must have a short path.)

    --debug lets any client take screenshots (weston-screenshooter); weston warns about it
    on stderr, which goes to the log."""

    SOCKET = "wayland-lockvale"

    def __init__(self, runtime_dir, log_path, width=1920, height=1080):
        self.runtime_dir = runtime_dir
        self.log_path = log_path
        self.width, self.height = width, height
        self._log = open(log_path, "ab")
        self.socket_path = os.path.join(runtime_dir, self.SOCKET)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman",
             f"--width={width}", f"--height={height}", f"--socket={self.SOCKET}",
             "--no-config", "--debug", "--idle-time=0"],
            env=self._env(), stdin=subprocess.DEVNULL, stdout=self._log,
            stderr=subprocess.STDOUT, start_new_session=True)
        try:
            wait_until(lambda: _started(self.process, "weston")
                       and os.path.exists(self.socket_path), 20,
                       what=f"weston's socket {self.socket_path}")
        except BaseException as failure:
            self.stop()
            with open(log_path, errors="replace") as log:
                raise RuntimeError("weston did not start; its log ends:\n"
                                   + "".join(log.readlines()[-20:])) from failure

    def _env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        return env

    def client_env(self):
        """What a GTK program needs to be a client of this compositor and of no X server."""
        return {"WAYLAND_DISPLAY": self.SOCKET, "GDK_BACKEND": "wayland",
                "XDG_RUNTIME_DIR": self.runtime_dir, "DISPLAY": None}

    def screenshot(self, path):
        """The whole output as PNG, through weston's screenshooter protocol."""
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run(["weston-screenshooter"], cwd=scratch,
                           env={**self._env(), "WAYLAND_DISPLAY": self.SOCKET}, check=True,
                           timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            shots = [n for n in os.listdir(scratch) if n.endswith(".png")]
            if len(shots) != 1:
                raise RuntimeError(f"weston-screenshooter left {shots}")
            shutil.move(os.path.join(scratch, shots[0]), path)
        return path

    def stop(self):
        _stop(self.process, self._log)


# -- reading screenshots ------------------------------------------------------------------

@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height


class RgbImage:
    """A screenshot as 8-bit RGB rows."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def load(cls, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True, timeout=60).stdout
        width, height = (int(v) for v in size.split())
        data = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                              check=True, capture_output=True, timeout=60).stdout
        if len(data) != width * height * 3:
            raise RuntimeError(f"{path}: {len(data)} bytes of RGB for {width}x{height}")
        return cls(width, height, data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, colour):
        """How many pixels have exactly this colour."""
        return len(_colour_columns(self.data, bytes(colour)))

    def solid_rect(self, colour):
        """The rectangle that the pixels of exactly this colour fill, or None when there
        are none or they do not fill their bounding box."""
        top = bottom = left = right = None
        count = 0
        for y in range(self.height):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            xs = [x for x in _colour_columns(row, bytes(colour))]
            if not xs:
                continue
            count += len(xs)
            top = y if top is None else top
            bottom = y
            left = xs[0] if left is None else min(left, xs[0])
            right = xs[-1] if right is None else max(right, xs[-1])
        if top is None:
            return None
        rect = Rect(left, top, right + 1 - left, bottom + 1 - top)
        return rect if count == rect.width * rect.height else None


def _colour_columns(row, colour):
    """The x of every pixel of the RGB row that has exactly this colour, in order."""
    run = re.compile(b"(?:" + re.escape(colour) + b")+")
    found, start = [], row.find(colour)
    while start != -1:
        if start % 3 == 0:
            end = run.match(row, start).end()
            found.extend(range(start // 3, end // 3))
            start = row.find(colour, end)
        else:
            start = row.find(colour, start + 1)
    return found


def luminance(pixel):
    r, g, b = pixel
    return (299 * r + 587 * g + 114 * b) // 1000


MARK_COLOUR = (255, 0, 255)
# The sample vault's page header (#1d3557), a band across the top of the page.
VAULT_HEADER_COLOUR = (0x1d, 0x35, 0x57)


def wait_for_painted_page(take_screenshot, path, min_pixels=50_000, timeout=20):
    """Takes screenshots into path until the vault page shows in one (its header band is
    at least min_pixels large); returns the image."""
    def probe():
        take_screenshot(path)
        image = RgbImage.load(path)
        return image if image.count(VAULT_HEADER_COLOUR) >= min_pixels else None
    return wait_until(probe, timeout, interval=0.5, what="the vault page on a screenshot")


def cover_view(driver, colour=MARK_COLOUR):
    """Lays a fixed layer of one colour over the whole viewport of the page, so that a
    screenshot shows exactly where the web view is and how many pixels it has. The page
    underneath is left as it is; uncover_view removes the layer."""
    driver.execute_script("""
        const layer = document.createElement("div");
        layer.id = "lv-test-cover";
        layer.style.cssText = "position:fixed;inset:0;z-index:2147483647;margin:0;"
            + "background:rgb(" + arguments[0].join(",") + ")";
        document.documentElement.appendChild(layer);""", list(colour))


def uncover_view(driver):
    driver.execute_script("document.getElementById('lv-test-cover')?.remove()")


def wait_for_covered_view(take_screenshot, path, colour=MARK_COLOUR, timeout=20):
    """Takes screenshots into path until the covered view shows in one; returns the image
    and the view's rectangle on it."""
    def probe():
        take_screenshot(path)
        image = RgbImage.load(path)
        rect = image.solid_rect(colour)
        return (image, rect) if rect is not None else None
    return wait_until(probe, timeout, interval=0.5, what="the covered view on a screenshot")
