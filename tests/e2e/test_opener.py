"""The opener from real pages: links with target _blank sent to the desktop by the opener's
page script, and direct open requests with their checks, their launches and their failure
texts. Stub launchers on PATH record what the desktop is handed."""

import pytest

from harness.bridge import invoke
from harness.driver import LockvaleSession, program_environment
from harness.homes import private_home, start_on_vault
from harness.launchers import LAUNCHER_NAMES, StubLaunchers
from selenium.webdriver.common.by import By
from test_bridge import SUBDOMAIN, open_page

# Stand-ins for the programs a request may name, beside the launcher list's.
PROGRAM_NAMES = ("firefox", "google-chrome", "chromium", "safari")
DEFAULT_PATTERN = r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+"
PATTERN_REFUSAL = ("Scoped command argument at position 0 was found, but failed regex validation "
                   + DEFAULT_PATTERN)
NO_SUCH_FILE = "Scoped shell IO error: No such file or directory (os error 2)"


@pytest.fixture(scope="module")
def launchers(tmp_path_factory):
    return StubLaunchers(tmp_path_factory.mktemp("opener-launchers"),
                         names=LAUNCHER_NAMES + PROGRAM_NAMES[:-1])


@pytest.fixture(scope="module")
def opener_program(tmp_path_factory, binary, world, launchers):
    """One program for every test that clicks or asks; each opens the page it needs."""
    with start_on_vault(binary, world, tmp_path_factory.mktemp("opener"), launchers) as session:
        yield session


@pytest.fixture
def links_page(opener_program, world):
    url = world.vault_url + "/opener.html"
    open_page(opener_program, url)
    return url


@pytest.fixture
def xdg_open_stub(launchers):
    """Lets a test replace the xdg-open stand-in; the ordinary one comes back afterwards."""
    yield lambda **behaviour: launchers.add("xdg-open", **behaviour)
    launchers.add("xdg-open")


def click(session, element_id):
    session.driver.find_element(By.ID, element_id).click()


def vault_address(world, path):
    return f"{world.vault_url}/{path}"


def launched_after(launchers, baseline, control):
    """The launches since `baseline`, once `control` (one action that must launch exactly
    once, after everything before it) has been recorded: what came before it is complete."""
    control()
    return launchers.wait_for_calls(baseline + 1)[baseline:]


# -- links -------------------------------------------------------------------------------

@pytest.mark.parametrize("element_id,sent_path", [
    ("relative-blank", "second.html"),
    ("icon", "second.html?icon"),
    ("inner-blank", "second.html?inner-blank"),
], ids=["relative-link", "icon-inside-the-link", "innermost-of-nested-links"])
def test_blank_target_link_goes_to_the_desktop_and_the_window_stays(
        opener_program, links_page, launchers, world, element_id, sent_path):
    driver = opener_program.driver
    baseline = len(launchers.calls())
    click(opener_program, element_id)
    call = launchers.wait_for_calls(baseline + 1)[baseline]
    assert (call["name"], call["args"]) == ("xdg-open", [vault_address(world, sent_path)])
    assert driver.current_url == links_page
    # Cancelled, never stopped: the page's own listener further up still saw the click.
    clicks = driver.execute_script("return window.lvClicks")
    assert clicks[-1]["prevented"] is True
    assert driver.execute_script("return window.lvErrors") == []


@pytest.mark.parametrize("element_id", [
    "relative-capital-blank", "relative-named-target", "inner-plain", "inner-nohref", "svg-rect",
], ids=["target-_BLANK", "named-target", "inner-link-without-target", "inner-anchor-without-href",
        "svg-link"])
def test_other_clicks_are_left_to_the_page(opener_program, links_page, launchers, world,
                                           element_id):
    driver = opener_program.driver
    baseline = len(launchers.calls())
    click(opener_program, element_id)
    clicks = driver.execute_script("return window.lvClicks")
    assert clicks and clicks[-1]["prevented"] is False, clicks
    # The outer link of a nested pair qualifies, but only the innermost anchor counts.
    control = vault_address(world, "second.html")
    launched = launched_after(launchers, baseline, lambda: click(opener_program, "relative-blank"))
    assert [call["args"] for call in launched] == [[control]]
    assert driver.current_url.split("#")[0] == links_page


# Schemes that are not handed to the desktop: the link script does not send such a link, and
# nothing reaches a launcher whoever takes the click (the desktop hook stops links that leave
# the vault domain and asks the navigation gate, which refuses these schemes).
@pytest.mark.parametrize("href", [
    "lvtest-handler:run?payload=1", "ftp://elsewhere.test/file", "file:///etc/passwd",
    "javascript:void(0)", "data:text/html,<p>x</p>", "HTTPS-not:elsewhere.test",
], ids=["custom-scheme", "ftp", "file", "javascript", "data", "scheme-that-starts-like-https"])
def test_a_blank_target_link_to_another_scheme_launches_nothing(opener_program, links_page,
                                                                  launchers, world, href):
    driver = opener_program.driver
    driver.execute_script("""
        const link = document.createElement("a");
        link.id = "hostile-blank";
        link.target = "_blank";
        link.href = arguments[0];
        link.textContent = "hostile";
        document.body.prepend(link);""", href)
    baseline = len(launchers.calls())
    click(opener_program, "hostile-blank")
    # The control link launches; the hostile one must not have launched before it.
    control = vault_address(world, "second.html")
    launched = launched_after(launchers, baseline, lambda: click(opener_program, "relative-blank"))
    assert [call["args"] for call in launched] == [[control]]


def test_svg_link_fails_in_the_script_before_any_request(opener_program, links_page):
    click(opener_program, "svg-rect")
    # The engine reports an injected script's error to the page without its details.
    assert opener_program.driver.execute_script("return window.lvErrors") == ["Script error."]


def test_link_without_target_navigates_the_window(opener_program, links_page, launchers, world):
    baseline = len(launchers.calls())
    click(opener_program, "relative-self")
    opener_program.wait_for_page(vault_address(world, "second.html"))
    reply = invoke(opener_program.driver, "opener/open", {"path": "https://example.test/control"})
    assert reply == {"ok": True, "value": None}
    assert [c["args"] for c in launchers.wait_for_calls(baseline + 1)[baseline:]] == \
        [["https://example.test/control"]]


# -- direct requests ---------------------------------------------------------------------

@pytest.fixture
def vault_driver(opener_program, world):
    open_page(opener_program, world.vault_url + "/opener.html")
    return opener_program.driver


@pytest.mark.parametrize("args,program", [
    ({"path": "https://example.test/a", "with": "FireFox"}, "firefox"),
    ({"path": "https://example.test/b", "with": "chrome"}, "google-chrome"),
    ({"path": "mailto:someone@example.test", "with": None}, "xdg-open"),
    ({"path": "https://\u65e5\u672c.example/"}, "xdg-open"),
])
def test_direct_request_starts_its_program(vault_driver, launchers, args, program):
    baseline = len(launchers.calls())
    assert invoke(vault_driver, "opener/open", args) == {"ok": True, "value": None}
    call = launchers.wait_for_calls(baseline + 1)[baseline]
    assert (call["name"], call["args"]) == (program, [args["path"]])


@pytest.mark.parametrize("args,error", [
    ({"path": "https://example.test/c", "with": "google-chrome"},
     "invalid args `with` for command `open`: unknown program google-chrome"),
    ({"path": "ftp://example.test/file", "with": "firefox"}, PATTERN_REFUSAL),
    ({"path": "https://a"}, PATTERN_REFUSAL),
    ({}, "invalid args `path` for command `open`: command open missing required key path"),
    ({"path": 5}, "invalid args `path` for command `open`: invalid type: integer `5`, "
                  "expected a string"),
    ({"path": "https://example.test/d", "with": "safari"}, NO_SUCH_FILE),
], ids=["unknown-program", "ftp-with-program", "too-short", "path-missing", "path-not-text",
        "named-program-missing"])
def test_direct_request_is_refused_without_a_launch(vault_driver, launchers, args, error):
    baseline = len(launchers.calls())
    assert invoke(vault_driver, "opener/open", args) == {"ok": False, "error": error}
    control = {"path": "https://example.test/control"}
    launched = launched_after(launchers, baseline,
                              lambda: invoke(vault_driver, "opener/open", control))
    assert [call["args"] for call in launched] == [[control["path"]]]


def test_subdomain_page_is_refused_before_the_opener(opener_program, launchers, world):
    baseline = len(launchers.calls())
    open_page(opener_program, f"https://{SUBDOMAIN}/")
    reply = invoke(opener_program.driver, "opener/open",
                   {"path": "https://example.test/sub", "with": "firefox"})
    assert reply == {"ok": False, "error": "Command opener/open not allowed by ACL"}
    open_page(opener_program, world.vault_start_page)
    control = {"path": "https://example.test/control"}
    launched = launched_after(launchers, baseline,
                              lambda: invoke(opener_program.driver, "opener/open", control))
    assert [call["args"] for call in launched] == [[control["path"]]]


def test_launcher_that_fails_still_answers_null(vault_driver, launchers, xdg_open_stub):
    xdg_open_stub(status=1)
    baseline = len(launchers.calls())
    assert invoke(vault_driver, "opener/open", {"path": "https://example.test/fails"}) == \
        {"ok": True, "value": None}
    assert launchers.wait_for_calls(baseline + 1)[baseline]["name"] == "xdg-open"


def test_launcher_that_hangs_delays_neither_reply_nor_window(opener_program, vault_driver, launchers,
                                                            xdg_open_stub, world):
    # Far longer than the script timeout: a reply that waited for it would never come.
    xdg_open_stub(sleep=900)
    baseline = len(launchers.calls())
    for path in ("https://example.test/hangs-1", "https://example.test/hangs-2"):
        assert invoke(vault_driver, "opener/open", {"path": path}) == {"ok": True, "value": None}
    calls = launchers.wait_for_calls(baseline + 2)[baseline:]
    assert sorted(call["args"][0] for call in calls) == ["https://example.test/hangs-1",
                                                         "https://example.test/hangs-2"]
    assert invoke(vault_driver, "window/is_visible") == {"ok": True, "value": True}
    click(opener_program, "relative-self")
    opener_program.wait_for_page(vault_address(world, "second.html"))


def test_no_launcher_at_all_is_a_shell_io_error(tmp_path, binary, world):
    empty = StubLaunchers(tmp_path / "no-launchers", names=())
    overrides = private_home(tmp_path)
    overrides["PATH"] = empty.directory  # not even /usr/bin, where gio lives
    with LockvaleSession(binary, program_environment(overrides),
                         str(tmp_path / "webdriver.log")) as session:
        session.wait_for_page(world.vault_start_page)
        reply = invoke(session.driver, "opener/open", {"path": "https://example.test/none"})
    assert reply == {"ok": False, "error": NO_SUCH_FILE}
