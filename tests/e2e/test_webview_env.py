"""The web view's environment: where site data lives and that it survives restarts, even a
quit right after a write; the automation switch; no inspector and no zoom keys; WebGL
where pages are painted in software (a machine without a GPU, like the test world)."""

import glob
import os
import stat
import time
from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By

from harness.driver import program_environment
from harness.processes import is_running, web_processes
from harness.real_input import xdotool
from harness.waiting import wait_until

APP_ID = "app.lockvale.desktop"  # the build's default application identifier
TITLE = "Lockvale \u2014 Password Manager"
PERSIST_PAGE = "/persist.html"
# Local storage written in one burst right before Quit: enough that the engine is still
# committing it when the program is asked to end.
BURST_ITEMS = 200
BURST_FILL = 8000
QUIT_CYCLES = 20
EXIT_TIMEOUT = 30


def data_directory(env):
    return Path(env["XDG_DATA_HOME"]) / APP_ID


def item_of(tray_host, pid):
    return wait_until(lambda: next((i for i in tray_host.items()
                                    if tray_host.process_id(i) == pid), None),
                      30, what=f"process {pid} to register a tray item")


def open_persist_page(session, world):
    session.driver.get(world.vault_url + PERSIST_PAGE)
    session.wait_for_page(world.vault_url + PERSIST_PAGE)


def write_everything(session, value):
    """The page's cookie, localStorage item and IndexedDB record, then a local storage burst."""
    driver = session.driver
    written = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "lvPersistWrite(arguments[0]).then(done);", value)
    assert written == {"written": value}
    driver.execute_script(
        "const fill = 'x'.repeat(arguments[2]);"
        "for (let i = 0; i < arguments[1]; i++)"
        "  localStorage.setItem('lvBurst' + i, arguments[0] + ':' + fill);",
        value, BURST_ITEMS, BURST_FILL)


def read_everything(session, value):
    """What the page finds: its three values, and how many burst items carry `value`."""
    driver = session.driver
    found = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "lvPersistRead().then(done);")
    burst = driver.execute_script(
        "const want = arguments[0] + ':' + 'x'.repeat(arguments[2]); let n = 0;"
        "for (let i = 0; i < arguments[1]; i++)"
        "  if (localStorage.getItem('lvBurst' + i) === want) n++;"
        "return n;", value, BURST_ITEMS, BURST_FILL)
    return found, burst


def quit_through_tray(session, tray_host):
    tray_host.click(item_of(tray_host, session.pid), "Quit")
    wait_until(lambda: not is_running(session.pid), EXIT_TIMEOUT, what="the program to end")


def cookie_lines(directory, name):
    """The jar's lines for a cookie name, split into the cookies.txt fields."""
    jar = directory / "cookies"
    lines = jar.read_text().splitlines() if jar.exists() else []
    return [line.split("\t") for line in lines
            if not line.startswith("#") and len(line.split("\t")) >= 7
            and line.split("\t")[5] == name]


class TestPersistence:
    def test_first_run_creates_a_private_directory_and_a_restart_finds_the_data(
            self, start_session, tray_host, world, program_env):
        directory = data_directory(program_env)
        assert not directory.exists()

        first = start_session()
        open_persist_page(first, world)
        assert directory.is_dir()
        assert stat.S_IMODE(directory.stat().st_mode) == 0o700
        write_everything(first, "first-run")
        quit_through_tray(first, tray_host)

        # The cookie is kept in the text jar with its expiry date.
        (cookie,) = cookie_lines(directory, "lvPersist")
        assert cookie[6] == "first-run"
        assert int(cookie[4]) > time.time() + 24 * 3600

        second = start_session()
        open_persist_page(second, world)
        found, burst = read_everything(second, "first-run")
        assert found == {"cookie": "first-run", "localStorage": "first-run",
                         "indexedDB": "first-run"}
        assert burst == BURST_ITEMS

    def test_no_write_is_lost_when_quitting_right_after_it(
            self, start_session, tray_host, world):
        previous = None
        lost = []
        for cycle in range(QUIT_CYCLES + 1):
            session = start_session()
            open_persist_page(session, world)
            if previous is not None:
                found, burst = read_everything(session, previous)
                expected = {"cookie": previous, "localStorage": previous, "indexedDB": previous}
                if found != expected or burst != BURST_ITEMS:
                    lost.append((cycle, found, burst))
            if cycle == QUIT_CYCLES:
                break
            previous = f"cycle-{cycle}"
            write_everything(session, previous)
            quit_through_tray(session, tray_host)
            session.close()
        assert lost == []


class TestDataDirectory:
    @pytest.mark.parametrize("xdg", ["relative", "absolute", "unset"])
    def test_location_follows_the_xdg_data_home_rules(self, start_program, app_home,
                                                      stub_launchers, xscreen, tmp_path, xdg):
        overrides = {**app_home, "PATH": stub_launchers.path_with_stubs()}
        home_share = Path(app_home["HOME"]) / ".local" / "share"
        if xdg == "relative":
            overrides["XDG_DATA_HOME"] = "relative/data"
            expected = home_share / APP_ID
        elif xdg == "absolute":
            overrides["XDG_DATA_HOME"] = str(tmp_path / "absolute" / "data")
            expected = tmp_path / "absolute" / "data" / APP_ID
        else:
            overrides["XDG_DATA_HOME"] = None
            expected = home_share / APP_ID
        env = program_environment(overrides, automation=False)
        program = start_program(env=env)
        xscreen.wait_for_window(program.pid, title=TITLE)

        assert expected.is_dir()
        assert stat.S_IMODE(expected.stat().st_mode) == 0o700
        if xdg == "absolute":
            # Every directory the program had to make on the way is private too.
            assert stat.S_IMODE(expected.parent.stat().st_mode) == 0o700
        # A relative XDG_DATA_HOME is ignored, not taken from the working directory.
        assert not (Path(os.getcwd()) / "relative" / "data").exists()


class TestAutomationSwitch:
    @pytest.mark.parametrize("value", ["TRUE", "1", "True", ""])
    def test_anything_but_true_leaves_automation_off(self, start_session, program_env, value):
        env = {**program_env, "LOCKVALE_AUTOMATION": value}
        with pytest.raises(WebDriverException):
            start_session(env=env)

    def test_true_lets_a_webdriver_session_drive_the_view(self, start_session, program_env,
                                                          world):
        session = start_session(env={**program_env, "LOCKVALE_AUTOMATION": "true"})
        session.wait_for_page(world.vault_start_page)
        assert session.driver.execute_script("return document.title") == "Lockvale Sample Vault"



def type_keys(window, *keys):
    """Real key presses (XTEST) into the window, which gets the input focus first: the
    sandbox's X server has no window manager to activate it."""
    xdotool("windowfocus", "--sync", str(window.id))
    for keys_pressed in keys:
        xdotool("key", "--delay", "50", keys_pressed)


class TestNoDeveloperTools:
    def test_inspector_keys_open_nothing(self, lockvale, xscreen):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        def titles():
            return sorted(w.title() for w in xscreen.titled_windows_of(lockvale.pid))
        before = titles()
        type_keys(window, "ctrl+shift+i", "F12", "ctrl+shift+c", "ctrl+shift+j")
        time.sleep(1)
        assert titles() == before
        assert TITLE in before

    def test_zoom_keys_change_nothing(self, lockvale, xscreen):
        window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
        driver = lockvale.driver
        measure = "return [window.innerWidth, window.innerHeight, window.devicePixelRatio]"
        before = driver.execute_script(measure)
        for keys in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0", "ctrl+KP_Add"):
            type_keys(window, keys)
            time.sleep(0.2)
            assert driver.execute_script(measure) == before, keys


# Draws one green pixel with WebGL and reads it back.
WEBGL_DRAW = """
const canvas = document.createElement("canvas");
canvas.width = canvas.height = 1;
const gl = canvas.getContext("webgl");
if (!gl) return null;
gl.clearColor(0, 1, 0, 1);
gl.clear(gl.COLOR_BUFFER_BIT);
const pixel = new Uint8Array(4);
gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
return Array.from(pixel);
"""


COMPOSITING_SWITCH = "WEBKIT_DISABLE_COMPOSITING_MODE"
EGL_DRIVER_LIST = "__EGL_VENDOR_LIBRARY_FILENAMES"
OPENGL_DRIVER_FILES = ("_dri.so", "libEGL_mesa", "libGLX_mesa", "libLLVM")


def opengl_drivers_mapped_by(pid):
    """The OpenGL driver files (Mesa's, and LLVM that they bring) that pid has mapped."""
    with open(f"/proc/{pid}/maps") as maps:
        files = {line.split()[-1] for line in maps if "/" in line}
    return {os.path.basename(f) for f in files if any(part in f for part in OPENGL_DRIVER_FILES)}


def environment_at_start(pid):
    with open(f"/proc/{pid}/environ", "rb") as environ:
        entries = environ.read().split(b"\0")
    return dict(entry.decode().split("=", 1) for entry in entries if b"=" in entry)


class TestSoftwarePainting:
    def test_the_engine_is_told_and_programs_started_for_the_user_are_not(self, lockvale, app_home,
                                                                          stub_launchers):
        assert COMPOSITING_SWITCH not in environment_at_start(lockvale.pid)
        web = wait_until(lambda: web_processes(lockvale.pid), 15, what="the web process")[0]
        assert environment_at_start(web).get(COMPOSITING_SWITCH) == "1"

        lockvale.driver.find_element(By.ID, "link-external").click()
        launch = stub_launchers.wait_for_calls(1)[0]
        assert launch["args"] == ["https://elsewhere.test/page"]
        assert launch["home"] == str(app_home["HOME"]), "the rest of the environment is passed on"
        assert launch["compositing_switch"] is None
        assert launch["gtk_gl_switch"] is None

    def test_opengl_drivers_stay_out_of_the_program_and_load_in_the_web_process(self, lockvale):
        web = wait_until(lambda: web_processes(lockvale.pid), 15, what="the web process")[0]
        # The web process has set up EGL by the time it has shown the page.
        assert opengl_drivers_mapped_by(web), "the web process loads its driver"
        assert opengl_drivers_mapped_by(lockvale.pid) == set()
        # The web process was started with the environment as the program found it.
        assert EGL_DRIVER_LIST not in environment_at_start(web)

    def test_webgl_still_draws_without_a_gpu(self, lockvale):
        # The test world has no GPU render node, so the program paints pages in software.
        assert not glob.glob("/dev/dri/renderD*")
        assert lockvale.driver.execute_script(WEBGL_DRAW) == [0, 255, 0, 255]
