"""One running instance per web data directory: a second start on a directory in use shows
the running instance's window and ends, without a window, a tray item or an engine of its
own; starts on different data directories stay independent programs."""

import os
import signal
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
