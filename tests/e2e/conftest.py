"""Fixtures shared by the end-to-end tests. They run inside tests/e2e/sandbox (run.sh does
that); LOCKVALE_BINARY names the program under test."""

import os
import tempfile
from pathlib import Path

import pytest

from harness import xwin
from harness.driver import LockvaleSession, program_environment
from harness.homes import private_home, start_on_vault
from harness.launchers import StubLaunchers
from harness.processes import Running, run_to_end
from harness.server_log import ServerLog
from harness.tray_host import TrayHost
from harness.world import current_world, program_binary

# Where a failed test leaves a screenshot of the screen (set by run.sh).
ARTIFACTS = os.environ.get("LV_E2E_ARTIFACTS")


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "lv_report_" + report.when, report)


def _failed(request):
    report = getattr(request.node, "lv_report_call", None)
    return report is not None and report.failed


def _save_failure_screenshot(request):
    if not ARTIFACTS or not os.environ.get("DISPLAY"):
        return
    os.makedirs(ARTIFACTS, exist_ok=True)
    name = "".join(c if c.isalnum() or c in "-_." else "_" for c in request.node.nodeid)
    try:
        xwin.screenshot(os.path.join(ARTIFACTS, name + ".png"))
    except Exception:  # noqa: BLE001 - a missing screenshot must not hide the failure
        pass


@pytest.fixture(scope="session")
def world():
    return current_world()


@pytest.fixture(scope="session")
def binary():
    return program_binary()


@pytest.fixture
def server_log(world):
    return ServerLog(world.server_log)


@pytest.fixture
def app_home(tmp_path):
    """A fresh HOME with its XDG directories for one test's program(s), as env overrides.

    Tests that restart the program within one test pass the same overrides again."""
    return private_home(tmp_path)


@pytest.fixture
def other_app_home(tmp_path):
    """A second fresh HOME, for a program that is to run beside the first one: two starts
    on one web data directory make one running instance."""
    return private_home(tmp_path / "other")


@pytest.fixture
def stub_launchers(tmp_path):
    """Stand-ins for xdg-open and the other launchers, recording what they are given."""
    return StubLaunchers(tmp_path / "launchers")


@pytest.fixture
def tray_host():
    """The session bus's indicator host, as a desktop panel provides it."""
    with TrayHost() as host:
        yield host


@pytest.fixture
def xscreen():
    with xwin.XScreen() as screen:
        yield screen


@pytest.fixture
def program_env(app_home, stub_launchers):
    """The program's environment: the sandbox's, a fresh home, launchers stubbed on PATH."""
    return program_environment({**app_home, "PATH": stub_launchers.path_with_stubs()})


@pytest.fixture
def start_session(request, binary, program_env, tmp_path):
    """Starts the program under WebDriver: start_session(env=None) -> LockvaleSession.

    Every session is ended (and the program killed if it is still there) after the test."""
    sessions = []

    def start(env=None, **kwargs):
        log = tmp_path / f"webdriver-{len(sessions)}.log"
        session = LockvaleSession(binary, env if env is not None else program_env, str(log),
                                  **kwargs)
        sessions.append(session)
        return session

    yield start
    if _failed(request):
        _save_failure_screenshot(request)
    for session in reversed(sessions):
        session.close()


@pytest.fixture
def lockvale(tray_host, start_session, world):
    """The program under WebDriver, with an indicator host on the bus, showing the vault."""
    session = start_session()
    session.wait_for_page(world.vault_start_page)
    return session


@pytest.fixture(scope="class")
def _class_lockvale(tmp_path_factory, binary, world):
    with TrayHost():
        with start_on_vault(binary, world, tmp_path_factory.mktemp("shared")) as session:
            yield session


@pytest.fixture
def shared_lockvale(request, _class_lockvale):
    """Like `lockvale`, but one program for every test of a class: for tests that only look
    at the program and change nothing in it. Its indicator host is the class's own, so a
    class that uses it must not also use `tray_host` or `lockvale`."""
    yield _class_lockvale
    if _failed(request):
        _save_failure_screenshot(request)


@pytest.fixture
def start_program(request, binary, program_env, tmp_path):
    """Starts the program directly (no WebDriver): start_program(env=None) -> Running."""
    running = []

    def start(env=None, program=None):
        stderr = tmp_path / f"program-{len(running)}.stderr"
        process = Running([program or binary], env if env is not None else program_env,
                          str(stderr))
        running.append(process)
        return process

    yield start
    if _failed(request):
        _save_failure_screenshot(request)
    for process in running:
        process.kill()


@pytest.fixture
def run_program(binary, program_env):
    """Runs a program that is expected to end by itself: run_program(env=None, program=None,
    timeout=60) -> Finished (status, stdout, stderr)."""
    def run(env=None, program=None, timeout=60):
        return run_to_end([program or binary], env if env is not None else program_env, timeout)
    return run
