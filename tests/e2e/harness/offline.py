"""A program started where the vault cannot be reached, and a vault server that comes later.

`start_offline(binary, env, stderr_path)` starts the program in a network namespace of its
own inside the sandbox: loopback only, nothing listening, so every connection to the vault
is refused, as on a machine whose network or vault server is not up yet. The mount
namespace stays the sandbox's (hosts file, trusted CA, the X and bus sockets, which are
files). `LateVaultServer` then starts a vault server inside that namespace, on the vault's
own address, with a request log of its own, optionally with a certificate that nobody
trusts."""

import os
import subprocess
from pathlib import Path

from .processes import Running
from .server_log import ServerLog
from .waiting import wait_until

HERE = Path(__file__).resolve().parent.parent
# Loopback up, with the second address GLib's resolver needs (see the sandbox). GLib
# writes debug messages to standard output: they join standard error, which is kept.
_OWN_NETWORK = ('ip link set lo up && ip addr add 127.0.0.2/8 dev lo && exec "$0" >&2')


def start_offline(binary, env, stderr_path):
    """The program in a network namespace of its own; `.pid` is the program itself."""
    return Running(["unshare", "--net", "--", "sh", "-c", _OWN_NETWORK, binary], env,
                   str(stderr_path))


def untrusted_certificate(directory, host):
    """A self-signed certificate for `host` that the sandbox's trust store does not hold."""
    directory.mkdir(parents=True, exist_ok=True)
    cert, key = directory / "untrusted.pem", directory / "untrusted.key"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", str(key), "-out", str(cert),
                    "-days", "2", "-subj", f"/CN={host}", "-addext", f"subjectAltName=DNS:{host}"],
                   check=True, capture_output=True)
    return cert, key


def bring_network_up(pid):
    """Gives the namespace of process `pid` a network with a default route, as a machine
    gets when its connection comes up: GIO's network monitor then reports it available."""
    # The kernel here has no dummy or veth devices: loopback carries the new route.
    for command in (["ip", "addr", "add", "10.77.0.1/24", "dev", "lo"],
                    ["ip", "route", "add", "default", "via", "10.77.0.2", "dev", "lo"]):
        subprocess.run(["nsenter", f"--net=/proc/{pid}/ns/net", *command], check=True,
                       capture_output=True)


class LateVaultServer:
    """vault_server.py inside the network namespace of process `pid`."""

    def __init__(self, pid, directory, world, cert=None, key=None):
        tls = Path(world.scratch_dir) / "tls"
        self.directory = directory
        self.directory.mkdir(parents=True, exist_ok=True)
        self.log = ServerLog(str(directory / "requests.jsonl"))
        Path(self.log.path).touch()
        self.stderr_path = directory / "server.stderr"
        ready = directory / "server.ready"
        self.process = subprocess.Popen(
            ["nsenter", f"--net=/proc/{pid}/ns/net", "/usr/bin/python3",
             str(HERE / "vault_server.py"), "--bind", "127.0.0.1", "--port", "443",
             "--cert", str(cert or tls / "server.pem"), "--key", str(key or tls / "server.key"),
             "--root", str(HERE / "sample-vault"), "--vault-host", world.vault_host,
             "--log", self.log.path, "--ready-file", str(ready)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.stderr_path, "w"))
        wait_until(lambda: ready.exists() and ready.read_text().endswith("\n"), 20,
                   what="the late vault server to listen")

    def failed_handshakes(self):
        """How many connections ended in a refused TLS handshake."""
        return self.stderr_path.read_text().count("handshake with")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
