"""The vault comes back by itself after a start without a reachable vault, and reloads on
the browser keys; loads that the page stopped, and TLS failures, are not retried."""

import re
import time

import pytest

from harness.driver import program_environment
from harness.offline import (LateVaultServer, bring_network_up, start_offline,
                             untrusted_certificate)
from harness.real_input import xdotool
from harness.waiting import wait_until

TITLE = "Lockvale \u2014 Password Manager"
# The debug line of a retry that the back-off's timer started.
TIMER_RETRY = re.compile(r"DEBUG: [0-9:.]+: retrying: https")



@pytest.fixture
def offline_env(app_home, stub_launchers):
    """The program's environment, with its debug log on standard error: it says what it
    did with every failed load."""
    return program_environment({**app_home, "PATH": stub_launchers.path_with_stubs(),
                                "G_MESSAGES_DEBUG": "lockvale-desktop"}, automation=False)


def page_loaded(server):
    """The vault page came from the server and its document was parsed: the page's
    stylesheet, which only the parsed document asks for, was fetched after it."""
    paths = [e["path"] for e in server.log.entries()]
    return "/" in paths and "/vault.css" in paths[paths.index("/"):]


def test_the_vault_loads_by_itself_once_its_server_is_up(binary, offline_env, tmp_path, world,
                                                        xscreen):
    program = start_offline(binary, offline_env, tmp_path / "program.stderr")
    try:
        xscreen.wait_for_window(program.pid, title=TITLE)
        # The first load was refused and a retry is on its way; no input is given.
        wait_until(lambda: "loading it again" in program.stderr(), 30,
                   what="the refused load to be scheduled again")
        time.sleep(3)
        server = LateVaultServer(program.pid, tmp_path / "late-server", world)
        try:
            # The back-off doubles from 2 s; 3 s + 2 s + 4 s + 8 s have passed at the
            # fourth retry, well inside this limit.
            wait_until(lambda: page_loaded(server), 40, what="the vault page to load by itself")
            # A loaded page ends the retries: the next back-off step would have come
            # within this time.
            time.sleep(10)
            assert [e["path"] for e in server.log.entries()].count("/") == 1
        finally:
            server.stop()
    finally:
        program.kill()


def test_the_network_coming_up_brings_the_vault_without_waiting_for_the_back_off(
        binary, offline_env, tmp_path, world, xscreen):
    program = start_offline(binary, offline_env, tmp_path / "program.stderr")
    try:
        xscreen.wait_for_window(program.pid, title=TITLE)
        # Four refusals in: the next retry is 16 s away.
        wait_until(lambda: "loading it again in 16000 ms" in program.stderr(), 60,
                   what="the back-off to reach 16 s")
        timer_retries = len(TIMER_RETRY.findall(program.stderr()))
        server = LateVaultServer(program.pid, tmp_path / "late-server", world)
        try:
            bring_network_up(program.pid)
            wait_until(lambda: page_loaded(server), 30, what="the vault page to load")
            log = program.stderr()
            assert "the network changed; retrying" in log
            # The page came with the network, not with the back-off's timer.
            assert len(TIMER_RETRY.findall(log)) == timer_retries
        finally:
            server.stop()
    finally:
        program.kill()


def test_a_certificate_nobody_trusts_is_not_tried_again(binary, offline_env, tmp_path, world,
                                                        xscreen):
    program = start_offline(binary, offline_env, tmp_path / "program.stderr")
    try:
        xscreen.wait_for_window(program.pid, title=TITLE)
        cert, key = untrusted_certificate(tmp_path / "untrusted", world.vault_host)
        server = LateVaultServer(program.pid, tmp_path / "late-server", world, cert=cert, key=key)
        try:
            # Whether the first load found the server or a retry did, a handshake is
            # refused within the first back-off steps...
            wait_until(lambda: server.failed_handshakes() >= 1, 30,
                       what="the program to reach the server with the untrusted certificate")
            time.sleep(1)
            refused = server.failed_handshakes()
            # ...and nothing tries again: the back-off would have come back twice by now.
            time.sleep(9)
            assert server.failed_handshakes() == refused
            assert not server.log.entries(), "no request may pass the refused handshake"
            assert "not retried" in program.stderr()
        finally:
            server.stop()
    finally:
        program.kill()


def load_id(driver):
    return driver.execute_script("return window.lvLoadId")


@pytest.mark.parametrize("keys", [["F5"], ["ctrl+r"], ["ctrl+shift+r"]],
                         ids=["F5", "Ctrl+R", "Ctrl+Shift+R"])
def test_the_browser_keys_reload_the_page(lockvale, world, server_log, xscreen, keys):
    driver = lockvale.driver
    before = load_id(driver)
    mark = server_log.mark()
    window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
    xdotool("windowfocus", "--sync", window.id)
    xdotool("key", *keys)
    server_log.wait_for_request(world.vault_host, "/", since=mark, timeout=20)
    wait_until(lambda: load_id(driver) not in (None, before), 20, what="a new document")


def test_typing_in_the_page_does_not_reload_it(lockvale, world, server_log, xscreen):
    driver = lockvale.driver
    before = load_id(driver)
    mark = server_log.mark()
    window = xscreen.wait_for_window(lockvale.pid, title=TITLE)
    xdotool("windowfocus", "--sync", window.id)
    xdotool("key", "r", "shift+r", "F6", "alt+F5")
    time.sleep(2)
    assert load_id(driver) == before
    assert not server_log.requests(since=mark, host=world.vault_host, path="/")


def test_a_load_the_page_stopped_is_not_taken_up_again(lockvale, world, server_log):
    driver = lockvale.driver
    before = load_id(driver)
    path = "/?lv-delay=3000&stopped-by-the-page"
    mark = server_log.mark()
    driver.execute_script(
        "location.href = arguments[0]; setTimeout(() => window.stop(), 500);", path)
    server_log.wait_for_request(world.vault_host, path, since=mark, timeout=20)
    # Long enough for two steps of the back-off, had the stop been taken for a failure.
    time.sleep(8)
    assert len(server_log.requests(since=mark, host=world.vault_host, path=path)) == 1
    assert load_id(driver) == before, "the stopped load must leave the page as it was"
