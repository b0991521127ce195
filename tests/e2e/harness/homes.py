"""Programs on a home of their own: the XDG directories a fresh user would have, and a
WebDriver session on a program started there and showing the vault.

Two programs on one web data directory make one running instance, so every program that
runs beside another gets a home of its own."""

import os
import tempfile
from pathlib import Path

from .driver import LockvaleSession, program_environment
from .launchers import StubLaunchers


def short_runtime_dir():
    """A runtime directory with a short path, like a desktop's /run/user/UID: the web
    sandbox puts its D-Bus proxy sockets in it, and a test's tmp_path is too long for a
    socket path (108 bytes)."""
    return Path(tempfile.mkdtemp(prefix="run.", dir=os.environ.get("LV_SANDBOX_DIR")))


def private_home(base):
    """Makes HOME and the XDG directories under `base` (mode 0700); returns them as
    environment overrides."""
    home = base / "home"
    dirs = {
        "HOME": home,
        "XDG_DATA_HOME": home / ".local" / "share",
        "XDG_CONFIG_HOME": home / ".config",
        "XDG_CACHE_HOME": home / ".cache",
        "XDG_RUNTIME_DIR": short_runtime_dir(),
    }
    for path in dirs.values():
        path.mkdir(parents=True, exist_ok=True)
        path.chmod(0o700)
    return {name: str(path) for name, path in dirs.items()}


def start_on_vault(binary, world, base, launchers=None, env=None):
    """A WebDriver session on the program started on a private home under `base`, with
    stub launchers first on PATH (`launchers`, or fresh ones under `base`) and the variables
    of `env`, once the view shows the vault's start page. Its WebDriver log is
    `session.webdriver_log`."""
    launchers = launchers or StubLaunchers(base / "launchers")
    overrides = {**private_home(base), "PATH": launchers.path_with_stubs(), **(env or {})}
    log = base / "webdriver.log"
    session = LockvaleSession(binary, program_environment(overrides), str(log))
    try:
        session.wait_for_page(world.vault_start_page)
    except BaseException:
        session.close()
        raise
    session.webdriver_log = log
    return session
