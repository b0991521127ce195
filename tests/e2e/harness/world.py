"""What the sandbox provides, read from its environment."""

import os
from dataclasses import dataclass


@dataclass(frozen=True)
class World:
    vault_host: str
    elsewhere_host: str
    server_log: str
    scratch_dir: str
    display: str
    # The vault host is served on this port too: the same pages on another origin.
    second_port: int = 8443

    @property
    def vault_url(self):
        return f"https://{self.vault_host}"

    @property
    def vault_on_second_port(self):
        return f"https://{self.vault_host}:{self.second_port}"

    @property
    def vault_start_page(self):
        return self.vault_url + "/"


def current_world():
    """The sandbox's settings; raises a clear error when run outside of it."""
    missing = [n for n in ("LV_VAULT_HOST", "LV_VAULT_SERVER_LOG", "LV_SANDBOX_DIR",
                           "DBUS_SESSION_BUS_ADDRESS") if not os.environ.get(n)]
    if missing:
        raise RuntimeError("not inside tests/e2e/sandbox: " + ", ".join(missing) + " unset")
    return World(
        vault_host=os.environ["LV_VAULT_HOST"],
        elsewhere_host=os.environ.get("LV_ELSEWHERE_HOST", "elsewhere.test"),
        server_log=os.environ["LV_VAULT_SERVER_LOG"],
        scratch_dir=os.environ["LV_SANDBOX_DIR"],
        display=os.environ.get("DISPLAY", ""),
        second_port=int(os.environ.get("LV_VAULT_SECOND_PORT", "8443")),
    )


def program_binary():
    """The lockvale-desktop under test (LOCKVALE_BINARY)."""
    path = os.environ.get("LOCKVALE_BINARY", "")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"LOCKVALE_BINARY is not an executable program: {path!r}")
    return os.path.realpath(path)
