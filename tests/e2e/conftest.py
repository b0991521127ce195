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


def _sanitizer_reports_directory():
    """A program built with AddressSanitizer (the test command's build) writes what it finds
    to files here, one per process, rather than into a log that no test reads. Each worker
    process of the suite has a directory of its own, so a report is charged to the test that
    was running on that worker. Leak checking stays off: the toolkit and the engine keep
    their caches until the process ends, and reporting those would bury any real fault (the
    unit tests check leaks). UBSan's reports ignore the file and go to the program's
    standard error, with a stack; the program stops there, so the test fails anyway."""
    directory = tempfile.mkdtemp(prefix="sanitizer-reports.", dir=ARTIFACTS)
    _set_sanitizer_options("ASAN_OPTIONS", detect_leaks="0", log_path=f"{directory}/asan")
    _set_sanitizer_options("UBSAN_OPTIONS", print_stacktrace="1")
    return Path(directory)


def _set_sanitizer_options(variable, **options):
    """Sets `options` in the colon-separated list of `variable`, keeping the caller's others
    (a worker inherits the list its controller has already set)."""
    kept = [o for o in os.environ.get(variable, "").split(":")
            if o and o.split("=", 1)[0] not in options]
    os.environ[variable] = ":".join(kept + [f"{k}={v}" for k, v in options.items()])


SANITIZER_REPORTS = _sanitizer_reports_directory()
_charged_reports = set()


def _new_sanitizer_reports(seen):
    found = sorted(set(SANITIZER_REPORTS.iterdir()) - seen)
    _charged_reports.update(found)
    return found


def _describe_reports(paths):
    return "\n".join(f"--- {path.name}\n{path.read_text(errors='replace')[-6000:]}" for path in paths)


def pytest_sessionfinish(session, exitstatus):
    """A report written after every test had ended (a program shared by a class, ended at
    the class's end) fails the run, since no test was there to take it."""
    uncharged = _new_sanitizer_reports(_charged_reports)
    if uncharged:
        print("\na sanitizer reported a fault in a program after its tests had ended:\n"
              + _describe_reports(uncharged))
        session.exitstatus = pytest.ExitCode.TESTS_FAILED


@pytest.fixture(autouse=True)
def no_sanitizer_report():
    """Fails the test during which a program under test reported a memory or undefined
    behaviour fault."""
    seen = set(SANITIZER_REPORTS.iterdir())
    yield
    found = _new_sanitizer_reports(seen)
    if found:
        pytest.fail("a sanitizer reported a fault in the program:\n" + _describe_reports(found))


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
