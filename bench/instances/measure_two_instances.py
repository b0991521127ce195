"""A measurement, not a test: bench/instances/run.sh [BUILD_DIR]. It runs in the end-to-end
test world with the suite's fixtures. Two starts on one data directory: the first writes a cookie
with an expiry date and a localStorage item while a second start is made (it hands over
to the first and ends); after the first Quits, the second starts in turn and writes its
own; one restart then reads back everything written in every round so far. Prints what
was lost, per round, and how each second start ended."""

import json
import os
import time

import pytest

from harness.processes import is_running
from harness.waiting import wait_until

ROUNDS = int(os.environ.get("LV_MEASURE_ROUNDS", "5"))
PERSIST_PAGE = "/persist.html"


def item_of(tray_host, pid):
    return wait_until(lambda: next((i for i in tray_host.items()
                                    if tray_host.process_id(i) == pid), None),
                      30, what=f"process {pid} to register a tray item")


def start_on_persist_page(start_session, tray_host, world):
    session = start_session()
    item_of(tray_host, session.pid)
    session.driver.get(world.vault_url + PERSIST_PAGE)
    session.wait_for_page(world.vault_url + PERSIST_PAGE)
    return session


def write(session, name):
    session.driver.execute_script(
        "const expires = new Date(Date.now() + 30 * 24 * 3600 * 1000).toUTCString();"
        "document.cookie = arguments[0] + '=1; expires=' + expires + '; path=/; Secure; SameSite=Lax';"
        "localStorage.setItem(arguments[0], '1');", name)


def read(session, names):
    return session.driver.execute_script(
        "const cookies = new Set(document.cookie.split('; ').map((c) => c.split('=')[0]));"
        "return arguments[0].map((n) => [n, cookies.has(n), localStorage.getItem(n) === '1']);",
        names)


def quit_program(session, tray_host):
    tray_host.click(item_of(tray_host, session.pid), "Quit")
    wait_until(lambda: not is_running(session.pid), 30, what="the program to end")
    session.close()


@pytest.mark.timeout(3600)
def test_measure_two_instances_on_one_data_directory(start_session, run_program, tray_host,
                                                     world, program_env):
    written = []
    results = []
    for round_number in range(ROUNDS):
        names = [f"lvA{round_number}", f"lvB{round_number}"]
        first = start_on_persist_page(start_session, tray_host, world)
        write(first, names[0])
        started = time.monotonic()
        handed_over = run_program(env=program_env, timeout=60)
        hand_over_seconds = round(time.monotonic() - started, 2)
        quit_program(first, tray_host)

        second = start_on_persist_page(start_session, tray_host, world)
        write(second, names[1])
        quit_program(second, tray_host)
        written.extend(names)

        again = start_on_persist_page(start_session, tray_host, world)
        found = read(again, written)
        lost_cookies = [n for n, cookie, _ in found if not cookie]
        lost_storage = [n for n, _, stored in found if not stored]
        results.append({"round": round_number, "second_start_status": handed_over.status,
                        "second_start_seconds": hand_over_seconds,
                        "second_start_stderr": handed_over.stderr.strip(),
                        "lost_cookies": lost_cookies, "lost_local_storage": lost_storage})
        print(json.dumps(results[-1]), flush=True)
        quit_program(again, tray_host)
        time.sleep(0.2)

    print(json.dumps({
        "rounds": ROUNDS, "items_written": len(written),
        "rounds_losing_cookies": sum(1 for r in results if r["lost_cookies"]),
        "rounds_losing_local_storage": sum(1 for r in results if r["lost_local_storage"]),
        "second_starts_not_ending_0": sum(1 for r in results if r["second_start_status"] != 0),
        "final_lost_cookies": results[-1]["lost_cookies"],
        "final_lost_local_storage": results[-1]["lost_local_storage"]}), flush=True)
