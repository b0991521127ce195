"""Driving the program through WebKitWebDriver.

The driver launches the program itself (the binary with no arguments) and passes its
own environment through, so the program's environment is set on the driver process.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.webkitgtk.options import Options as WebKitGTKOptions

from . import processes
from .waiting import wait_until

APPLICATION_NAME = "lockvale"  # the automation session's browser name
# No single WebDriver command may hang a test forever.
COMMAND_TIMEOUT = 90
RemoteConnection.set_timeout(COMMAND_TIMEOUT)


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def program_environment(overrides=None, automation=True):
    """The environment for the program: the sandbox's, plus the automation switch."""
    env = dict(os.environ)
    env.pop("WEBKIT_INSPECTOR_SERVER", None)
    if automation:
        env["LOCKVALE_AUTOMATION"] = "true"
    env.update(overrides or {})
    return {k: v for k, v in env.items() if v is not None}


class LockvaleOptions(WebKitGTKOptions):
    """Capabilities that start the program itself with no arguments.

    Selenium leaves out an empty argument list, and the driver then adds arguments of its
    own for its MiniBrowser; the program takes none, so the list is always sent."""

    def __init__(self, binary):
        super().__init__()
        self.binary_location = binary
        self.set_capability("browserName", APPLICATION_NAME)

    def to_capabilities(self):
        caps = super().to_capabilities()
        caps[self.KEY] = {"binary": self.binary_location, "args": []}
        caps.pop("platform", None)  # not a W3C capability; Selenium warns about it
        return caps


class WebDriverServer:
    """One WebKitWebDriver process on a free loopback port."""

    def __init__(self, env, log_path):
        self.port = free_loopback_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self._log = open(log_path, "ab")
        # Found on the tests' own PATH: the program's PATH (env) may lack it.
        driver = shutil.which("WebKitWebDriver") or "WebKitWebDriver"
        self.process = subprocess.Popen(
            [driver, f"--port={self.port}", "--host=127.0.0.1"],
            env=env, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
            start_new_session=True)
        wait_until(self._ready, 20, what="WebKitWebDriver to answer /status")

    def _ready(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"WebKitWebDriver ended with {self.process.returncode}")
        with urllib.request.urlopen(self.url + "/status", timeout=2) as reply:
            return json.load(reply)["value"]["ready"]

    def delete_session(self, session_id, timeout):
        """Sends DELETE /session/ID; returns False if the driver did not answer in time.

        The driver never answers when the program outlives its browsing context, which is
        how this program behaves (its window stays), so the wait is short."""
        request = urllib.request.Request(f"{self.url}/session/{session_id}", method="DELETE")
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                reply.read()
            return True
        except (urllib.error.URLError, socket.timeout, TimeoutError, ConnectionError):
            return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=5)
        self._log.close()


class LockvaleSession:
    """A WebDriver session on a freshly started program.

    Attributes: driver (selenium WebDriver), pid (the program's process), server."""

    def __init__(self, binary, env, log_path, page_load_timeout=60):
        self.binary = binary
        self.server = WebDriverServer(env, log_path)
        self.driver = None
        self.pid = None
        try:
            self.driver = webdriver.Remote(command_executor=self.server.url,
                                           options=LockvaleOptions(binary))
            self.driver.set_page_load_timeout(page_load_timeout)
            self.pid = processes.find_child_running(self.server.process.pid, binary)
        except BaseException:
            self.close()
            raise

    def wait_for_page(self, url, timeout=30):
        """Waits until the view shows url and its document has finished loading."""
        return wait_until(
            lambda: self.driver.current_url == url
            and self.driver.execute_script("return document.readyState") == "complete",
            timeout, what=f"the view to show {url}")

    def close(self, delete_timeout=3):
        """Ends the session, the driver and the program (if the driver left it running)."""
        if self.driver is not None and self.driver.session_id:
            self.server.delete_session(self.driver.session_id, delete_timeout)
        if self.pid is not None and processes.is_running(self.pid):
            processes.kill_tree(self.pid)
        self.server.stop()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
