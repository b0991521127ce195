"""A measurement, not part of the suite (run it by name: tests/e2e/run.sh out/e2e
measure_two_instances.py -s). Two instances share one data directory; each writes a
cookie with an expiry date and a localStorage item of its own, both Quit, and one restart
reads back everything written in every round so far. Prints what was lost, per round."""

import json
import os
import time

import pytest

from harness.processes import is_running
from harness.waiting import wait_until

ROUNDS = int(os.environ.get("LV_MEASURE_ROUNDS", "20"))
PERSIST_PAGE = "/persist.html"


def item_of(tray_host, pid):
    return wait_until(lambda: next((i for i in tray_host.items()
                                    if tray_host.process_id(i) == pid), None),
                      30, what=f"process {pid} to register a tray item")


def start_on_persist_page(start_session, tray_host, world):
    session = start_session()
    item_of(tray_host, session.pid)  # the indicator library's start-up race: one at a time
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


@pytest.mark.timeout(3600)
def test_measure_two_instances_on_one_data_directory(start_session, tray_host, world):
    written = []
    results = []
    for round_number in range(ROUNDS):
        first = start_on_persist_page(start_session, tray_host, world)
        second = start_on_persist_page(start_session, tray_host, world)
        names = [f"lvA{round_number}", f"lvB{round_number}"]
        write(first, names[0])
        write(second, names[1])
        written.extend(names)
        items = [item_of(tray_host, s.pid) for s in (first, second)]
        for item in items:
            tray_host.click(item, "Quit")
        for session in (first, second):
            wait_until(lambda s=session: not is_running(s.pid), 30, what="the program to end")
            session.close()

        again = start_on_persist_page(start_session, tray_host, world)
        found = read(again, written)
        lost_cookies = [n for n, cookie, _ in found if not cookie]
        lost_storage = [n for n, _, stored in found if not stored]
        results.append({"round": round_number, "lost_cookies": lost_cookies,
                        "lost_local_storage": lost_storage})
        print(json.dumps(results[-1]), flush=True)
        tray_host.click(item_of(tray_host, again.pid), "Quit")
        wait_until(lambda: not is_running(again.pid), 30, what="the program to end")
        again.close()
        time.sleep(0.2)

    rounds_losing_cookies = sum(1 for r in results if r["lost_cookies"])
    rounds_losing_storage = sum(1 for r in results if r["lost_local_storage"])
    print(json.dumps({"rounds": ROUNDS, "rounds_losing_cookies": rounds_losing_cookies,
                      "rounds_losing_local_storage": rounds_losing_storage,
                      "final_lost_cookies": results[-1]["lost_cookies"],
                      "final_lost_local_storage": results[-1]["lost_local_storage"]}), flush=True)
