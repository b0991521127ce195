"""The engine's web processes run confined (bubblewrap): the page's process has its own
mount, process and network namespaces, may not gain privileges, and does not see the
user's files; the page works as before. A runtime directory too long for the
sandbox's proxy sockets leaves the program running, unconfined, and says so."""

import os
from pathlib import Path

import pytest

from harness.processes import web_processes
from harness.waiting import wait_until

NAMESPACES = ("mnt", "pid", "net")


def status_fields(pid):
    with open(f"/proc/{pid}/status") as status:
        return dict(line.rstrip("\n").split(":\t", 1) for line in status if ":\t" in line)


def namespace(pid, kind):
    return os.readlink(f"/proc/{pid}/ns/{kind}")


def visible_to(pid, path):
    """Whether path exists in the file system that process pid sees."""
    return os.path.exists(f"/proc/{pid}/root{os.path.abspath(path)}")


def the_web_process(program_pid):
    found = wait_until(lambda: web_processes(program_pid), 15, what="the program's web process")
    assert len(found) == 1, f"expected one web process, found {found}"
    return found[0]


def test_the_vault_page_runs_in_a_confined_web_process(lockvale, app_home, binary):
    web = the_web_process(lockvale.pid)
    ui_status, web_status = status_fields(lockvale.pid), status_fields(web)

    for kind in NAMESPACES:
        assert namespace(web, kind) != namespace(lockvale.pid, kind), kind
    assert ui_status["NoNewPrivs"] == "0"
    assert web_status["NoNewPrivs"] == "1"
    assert web_status["Seccomp"] == "2"  # a system call filter is in place

    # Written after the start: a directory bound into the sandbox would show it too.
    secret = Path(app_home["HOME"]) / ".ssh" / "id_lockvale_test"
    secret.parent.mkdir(mode=0o700)
    secret.write_text("not for pages\n")
    hidden = [secret, binary, os.path.dirname(binary), "/root", "/usr/bin/python3"]
    for path in hidden:
        assert os.path.exists(path), path
        assert not visible_to(web, path), f"{path} is visible to the web process"

    # Confined, the page still runs: its timer counts and its storage works.
    driver = lockvale.driver
    first = driver.execute_script("return window.lvCounter")
    wait_until(lambda: driver.execute_script("return window.lvCounter") > first, 5,
               what="the page's counter to grow")
    driver.execute_script("localStorage.setItem('lvSandboxed', 'yes')")
    assert driver.execute_script("return localStorage.getItem('lvSandboxed')") == "yes"


@pytest.fixture
def long_runtime_env(program_env, tmp_path):
    """The program's environment with a runtime directory whose proxy socket paths would
    not fit a Unix socket address."""
    runtime = tmp_path / ("r" * 90)
    runtime.mkdir(mode=0o700)
    env = {**program_env, "XDG_RUNTIME_DIR": str(runtime)}
    env.pop("LOCKVALE_AUTOMATION")
    return env


def test_a_runtime_directory_too_long_for_the_sandbox_runs_unconfined_and_says_so(
        start_program, long_runtime_env, server_log, world):
    since = server_log.mark()
    program = start_program(env=long_runtime_env)
    server_log.wait_for_request(world.vault_host, "/", since=since)
    web = the_web_process(program.pid)

    assert program.alive()
    assert namespace(web, "mnt") == namespace(program.pid, "mnt")
    assert status_fields(web)["NoNewPrivs"] == "0"
    assert "too long for the web sandbox" in program.stderr()
    assert long_runtime_env["XDG_RUNTIME_DIR"] in program.stderr()
