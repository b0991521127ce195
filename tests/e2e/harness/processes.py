"""Running the program directly, and finding processes by their parent and executable."""

import os
import signal
import subprocess
from dataclasses import dataclass

from .waiting import wait_until


@dataclass
class Finished:
    status: int  # exit status, or the negative signal number as subprocess reports it
    stdout: str
    stderr: str


def run_to_end(argv, env, timeout):
    """Runs argv to its end and returns its status and output.

    A program that outlives the timeout is killed and the test fails with what it printed."""
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               errors="replace", start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        raise AssertionError(f"{argv[0]} still ran after {timeout} s; stderr:\n{err}")
    return Finished(process.returncode, out, err)


class Running:
    """A program started directly (without WebDriver), its stderr kept in a file."""

    def __init__(self, argv, env, stderr_path):
        self._stderr_path = stderr_path
        with open(stderr_path, "w") as stderr:
            self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=stderr,
                                            start_new_session=True)
        self.pid = self.process.pid

    def stderr(self):
        with open(self._stderr_path, errors="replace") as f:
            return f.read()

    def wait(self, timeout):
        """The exit status; fails the test if the program is still running at the deadline."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"program {self.pid} still ran after {timeout} s") from None

    def alive(self):
        return self.process.poll() is None

    def kill(self):
        """Ends the program and everything it started in its session."""
        if self.process.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=10)


def parent_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    # The command name in parentheses may contain spaces; fields follow the last ')'.
    return int(stat.rsplit(")", 1)[1].split()[1])


def executable_of(pid):
    try:
        return os.path.realpath(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return None


def all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def children_of(pid):
    found = []
    for candidate in all_pids():
        try:
            if parent_of(candidate) == pid:
                found.append(candidate)
        except (OSError, IndexError, ValueError):
            continue
    return found


def find_child_running(parent_pid, executable, timeout=30):
    """The pid of the child of parent_pid that runs executable (a path)."""
    wanted = os.path.realpath(executable)
    return wait_until(
        lambda: next((p for p in children_of(parent_pid) if executable_of(p) == wanted), None),
        timeout, what=f"a child of {parent_pid} running {wanted}")


def descendants_of(pid):
    found = []
    for child in children_of(pid):
        found.append(child)
        found.extend(descendants_of(child))
    return found


def kill_tree(pid):
    """SIGKILL to pid and every process below it (WebKit's helpers are its children)."""
    for victim in [pid] + descendants_of(pid):
        try:
            os.kill(victim, signal.SIGKILL)
        except ProcessLookupError:
            pass


def is_running(pid):
    """True while pid exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def web_processes(pid):
    """The live web content processes below pid (the engine names them WebKitWebProcess,
    cut to 15 characters)."""
    found = []
    for child in descendants_of(pid):
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().startswith("WebKitWebProces") and is_running(child):
                    found.append(child)
        except OSError:
            continue
    return found
