"""Stand-ins for the desktop's URL launchers (xdg-open and friends).

Each stand-in appends one JSON line {"name", "args", "pid", "ppid", "sid", "home",
"compositing_switch", "gtk_gl_switch"} (the last three from its environment) to a shared log, then optionally sleeps and exits with a chosen status. Their directory goes first
on the program's PATH, so what the program hands to the desktop is recorded instead of
opened."""

import json
import os
import sys

from .waiting import wait_until

LAUNCHER_NAMES = ("wslview", "xdg-open", "gio", "gnome-open", "kde-open")

_STUB = """#!{python}
import json, os, sys, time
entry = {{"name": os.path.basename(sys.argv[0]), "args": sys.argv[1:],
          "pid": os.getpid(), "ppid": os.getppid(), "sid": os.getsid(0),
          "home": os.environ.get("HOME"),
          "compositing_switch": os.environ.get("WEBKIT_DISABLE_COMPOSITING_MODE"),
          "gtk_gl_switch": os.environ.get("GDK_GL")}}
with open({log!r}, "a") as log:
    log.write(json.dumps(entry) + "\\n")
time.sleep({sleep!r})
sys.exit({status!r})
"""


class StubLaunchers:
    def __init__(self, directory, names=LAUNCHER_NAMES, status=0, sleep=0.0):
        """Writes one stand-in per name into directory (created if missing).

        status and sleep may be single values or dicts keyed by launcher name."""
        self.directory = os.path.abspath(directory)
        self.log_path = os.path.join(self.directory, "launches.jsonl")
        os.makedirs(self.directory, exist_ok=True)
        open(self.log_path, "a").close()
        for name in names:
            self.add(name, _pick(status, name, 0), _pick(sleep, name, 0.0))

    def add(self, name, status=0, sleep=0.0):
        path = os.path.join(self.directory, name)
        with open(path, "w") as script:
            script.write(_STUB.format(python=sys.executable, log=self.log_path,
                                      sleep=float(sleep), status=int(status)))
        os.chmod(path, 0o755)

    def remove(self, name):
        os.unlink(os.path.join(self.directory, name))

    def path_with_stubs(self, base_path=None):
        """A PATH value with the stand-ins first."""
        return self.directory + os.pathsep + (base_path or os.environ.get("PATH", "/usr/bin:/bin"))

    def calls(self):
        with open(self.log_path) as log:
            return [json.loads(line) for line in log if line.strip()]

    def wait_for_calls(self, count, timeout=15):
        # The condition of a conditional expression is evaluated first: bind there.
        return wait_until(lambda: c if len(c := self.calls()) >= count else None,
                          timeout, what=f"{count} launcher call(s) in {self.log_path}")


def _pick(value, name, default):
    if isinstance(value, dict):
        return value.get(name, default)
    return value
