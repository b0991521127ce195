"""One running instance per web data directory: a second start on a directory in use shows
the running instance's window and ends, without a window, a tray item or an engine of its
own; starts on different data directories stay independent programs."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from harness.driver import program_environment
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
APPLICATION_ID = "app.lockvale.desktop"
# The second start may wait a few seconds for an instance that does not answer.
SECOND_START_LIMIT = 30


def direct_environment(home, stub_launchers, without_display=False):
    env = program_environment({**home, "PATH": stub_launchers.path_with_stubs()},
                              automation=False)
    if without_display:
        env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return env


def data_directory(home):
    return Path(home["XDG_DATA_HOME"]) / APPLICATION_ID


def start_instance(start_program, tray_host, xscreen, env, exclude=()):
    """Starts the program; returns (process, tray item, main window) once both are shown."""
    process = start_program(env=env)
    item = wait_until(lambda: next((i for i in tray_host.items()
                                    if i not in exclude and tray_host.process_id(i) == process.pid),
                                   None), 30, what=f"process {process.pid} to register a tray item")
    window = xscreen.wait_for_window(process.pid, title=TITLE)
    return process, item, window


def hide_to_tray(window):
    window.request_close()
    wait_until(lambda: not window.is_mapped(), 15, what="the closed window to unmap")


@pytest.mark.parametrize("without_display", [False, True], ids=["with-display", "no-display"])
def test_second_start_shows_the_hidden_window_and_ends(
        start_program, run_program, tray_host, xscreen, app_home, stub_launchers,
        without_display):
    first, _, window = start_instance(start_program, tray_host, xscreen,
                                      direct_environment(app_home, stub_launchers))
    hide_to_tray(window)
    registrations = tray_host.registrations()

    # Without a display the second start could not even initialise GTK: ending with 0
    # shows that it never got that far.
    second = run_program(env=direct_environment(app_home, stub_launchers, without_display),
                         timeout=SECOND_START_LIMIT)

    assert second.status == 0, second.stderr
    assert second.stderr == ""
    wait_until(window.is_viewable, 15, what="the running instance's window to show again")
    assert first.alive()
    assert tray_host.registrations() == registrations, "the second start registered no item"


def test_second_start_creates_no_window_while_it_runs(
        start_program, tray_host, xscreen, app_home, stub_launchers):
    first, _, _ = start_instance(start_program, tray_host, xscreen,
                                 direct_environment(app_home, stub_launchers))
    second = start_program(env=direct_environment(app_home, stub_launchers))
    windows_seen = []

    def ended():
        windows_seen.extend(xscreen.windows_of(second.pid))
        return not second.alive()

    wait_until(ended, SECOND_START_LIMIT, what="the second start to end")
    assert second.wait(1) == 0, second.stderr()
    assert windows_seen == []


def test_start_with_another_home_is_its_own_instance(
        start_program, tray_host, xscreen, app_home, other_app_home, stub_launchers):
    first, first_item, first_window = start_instance(
        start_program, tray_host, xscreen, direct_environment(app_home, stub_launchers))
    second, second_item, second_window = start_instance(
        start_program, tray_host, xscreen, direct_environment(other_app_home, stub_launchers),
        exclude=(first_item,))

    assert first.alive() and second.alive()
    assert first_item != second_item
    assert first_window.is_viewable() and second_window.is_viewable()
    for home in (app_home, other_app_home):
        assert (data_directory(home) / "instance.lock").is_file()

    # Quitting one leaves the other running.
    tray_host.click(first_item, "Quit")
    assert first.wait(30) == 0, first.stderr()
    assert second.alive() and second_window.is_viewable()


def test_after_quit_the_next_start_runs_as_the_instance(
        start_program, tray_host, xscreen, app_home, stub_launchers):
    env = direct_environment(app_home, stub_launchers)
    first, item, _ = start_instance(start_program, tray_host, xscreen, env)
    tray_host.click(item, "Quit")
    assert first.wait(30) == 0, first.stderr()

    again, _, window = start_instance(start_program, tray_host, xscreen, env, exclude=(item,))
    assert again.alive() and window.is_viewable()


def test_instance_that_does_not_answer_is_named_and_left_alone(
        start_program, run_program, tray_host, xscreen, app_home, stub_launchers):
    env = direct_environment(app_home, stub_launchers)
    first, _, _ = start_instance(start_program, tray_host, xscreen, env)
    os.kill(first.pid, signal.SIGSTOP)
    try:
        second = run_program(env=env, timeout=SECOND_START_LIMIT)
    finally:
        os.kill(first.pid, signal.SIGCONT)

    assert second.status == 0, second.stderr
    assert f"another Lockvale Desktop is using {data_directory(app_home)}" in second.stderr
    assert first.alive()


# Another user's process on the instance address: it listens, takes every connection and
# reads it to its end; when its standard input closes it prints how many connections it
# took and how many bytes they carried.
FOREIGN_LISTENER = r"""
import json, os, select, socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(8)
print("ready", flush=True)
connections, received, open_connections = 0, 0, []
while True:
    readable, _, _ = select.select([server, sys.stdin] + open_connections, [], [], 60)
    if not readable or sys.stdin in readable:
        break
    for ready in readable:
        if ready is server:
            connections += 1
            open_connections.append(server.accept()[0])
            continue
        data = ready.recv(64)
        received += len(data)
        if not data:
            open_connections.remove(ready)
            ready.close()
print(json.dumps({"connections": connections, "bytes": received}), flush=True)
"""
NOBODY = 65534


def directory_hash(path):
    """FNV-1a 64 of the path, as the program names its fallback socket."""
    value = 0xcbf29ce484222325
    for byte in os.fsencode(path):
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def test_another_users_listener_on_the_fallback_address_is_sent_nothing(
        start_program, run_program, tmp_path, app_home, stub_launchers):
    # No place of the user's own has room for the socket path: a data directory and a
    # runtime directory too long, so the fallback below the shared temp directory is used.
    home = dict(app_home)
    home["XDG_DATA_HOME"] = str(tmp_path / ("d" * 110))
    home["XDG_RUNTIME_DIR"] = str(tmp_path / ("r" * 100))
    for name in ("XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
        Path(home[name]).mkdir(mode=0o700)
    # Like /tmp: every user may make names in it (the test's own directory is private).
    shared = Path(tempfile.mkdtemp(prefix="shared.", dir="/tmp"))
    shared.chmod(0o1777)
    home["TMPDIR"] = str(shared)
    data = data_directory(home)
    assert len(str(data / "instance.sock")) >= 108

    # The other user made the directory first and listens where the socket goes.
    squatted = shared / f"lockvale-{os.getuid()}"
    squatted.mkdir(mode=0o700)
    os.chown(squatted, NOBODY, NOBODY)
    address = squatted / f"{directory_hash(str(data))}.sock"
    listener = subprocess.Popen([sys.executable, "-c", FOREIGN_LISTENER, str(address)],
                                user=NOBODY, group=NOBODY, cwd="/", text=True,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        assert listener.stdout.readline().strip() == "ready"
        env = direct_environment(home, stub_launchers)
        first = start_program(env=env)
        # It runs, holding the lock, but does not listen in a directory not its own.
        wait_until(lambda: "will not show this window" in first.stderr(), 60,
                   what="the first start to give up listening")
        assert f"The instance socket directory {squatted} belongs to another user" in first.stderr()

        second = run_program(env=env, timeout=SECOND_START_LIMIT)
        assert second.status == 1, second.stderr
        assert (f"a process of another user (uid {NOBODY}) listens on the instance socket "
                f"{address} in place of this user's running Lockvale Desktop; nothing was sent "
                f"to it. Not starting a second instance on {data}, which is in use") in second.stderr
        assert first.alive()
    finally:
        report = listener.communicate(input="", timeout=30)[0]
        shutil.rmtree(shared, ignore_errors=True)
    assert json.loads(report.strip().splitlines()[-1]) == {"connections": 1, "bytes": 0}
