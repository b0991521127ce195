#!/usr/bin/python3
"""The tray phase of the benchmark, run inside tests/e2e/sandbox: what the program holds
while its window waits closed to the tray, and how fast Show brings the page back.

For each run, one start of the program (with an indicator host on the session bus,
without LOCKVALE_AUTOMATION, so every delay is the program's own):

  memory     PSS, private dirty memory and RSS of each process (UI, web, network) and
             of the tree; PSS split by kind from /proc/PID/smaps: file-backed pages as
             the file has them, private copies in file mappings (relocated data of the
             libraries), malloc's brk heap, other anonymous memory (malloc arenas, the
             engine's own allocators, the JavaScript heap and its compiled code), shared
             memory (memfd and /dev/shm: backing stores and buffers passed between the
             processes), stacks. Read at the page's load event, 10 s after it, then
             every minute after the window was closed to the tray, until MINUTES.
  show       the time from the runner's Show click (the dbusmenu Event call) to the first
             frame of the page on the screen: tray-probe.js gives a mark on the page a new
             colour when the page is hidden, which only a frame drawn after Show carries;
             the runner reads that pixel from the X server until it changes. Also, from
             the page itself, the times of visibilitychange and of the second animation
             frame after it.
  page       the page's counter (page-life.js, 100 ms timer) when hidden and when shown
             again: a page whose timers stopped while hidden shows no progress; and
             whether a session cookie, local and session storage written at hiding still
             read back after Show.
"""

import argparse
import json
import os
import re
import sys
import time

from Xlib import X

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))

from harness import processes, xwin  # noqa: E402
from harness.launchers import StubLaunchers  # noqa: E402
from harness.server_log import ServerLog  # noqa: E402
from harness.tray_host import MENU_INTERFACE, TrayHost, TrayItem  # noqa: E402
from harness.waiting import WaitTimeout, wait_until  # noqa: E402
from harness.world import current_world  # noqa: E402
from measure import (LOAD_REPORT, SETTLE_AFTER_LOAD_S, START_TIMEOUT_S, Subject,  # noqa: E402
                     query_of, stop, wait_for_report)

from gi.repository import GLib  # noqa: E402

TRAY_REPORT = "/__bench/tray"
SHOW_LABEL = "Show Lockvale"
TITLE = "Lockvale \u2014 Password Manager"
# tray-probe.js: the mark's colour after the first hiding, and where to read it.
FIRST_HIDDEN_MARK = (255, 0, 255)
MARK_PIXEL = (32, 32)
FRAME_TIMEOUT_S = 10.0
TRAY_ITEM_TIMEOUT_S = 30

ROLES = {"lockvale-desktop": "ui", "WebKitWebProcess": "web", "WebKitNetworkProcess": "network"}
KINDS = ("file", "file-copy", "heap", "anon", "shmem", "stack", "other")
MAPPING_HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$")


def kind_of_mapping(name):
    if name == "[heap]":
        return "heap"
    if name.startswith("[stack") or name.startswith("[anon:stack"):
        return "stack"
    if name.startswith("/memfd:") or name.startswith("/dev/shm/") or name.startswith("/SYSV"):
        return "shmem"
    if name == "" or name.startswith("[anon"):
        return "anon"
    if name.startswith("/"):
        return "file"
    return "other"


def smaps_of(pid):
    """{"pss_kib", "rss_kib", "dirty_kib", "kinds": {kind: PSS KiB}, "files": {path: PSS
    KiB}} of one process, or None when it is gone. PSS includes a share of every library
    page that other processes map too, so it moves with what else runs on the machine
    (other WebKit programs); private dirty memory (what the process wrote and alone holds:
    heaps, the engine's allocations, relocated library data) does not."""
    reading = {"pss_kib": 0, "rss_kib": 0, "dirty_kib": 0, "kinds": dict.fromkeys(KINDS, 0), "files": {}}
    mapping = None

    def add(mapping):
        if mapping is None:
            return
        name, kind, pss_kib, anonymous_kib = mapping
        reading["pss_kib"] += pss_kib
        if kind == "file":
            # Private copies (relocations, written data) are anonymous pages of the mapping.
            copied = min(anonymous_kib, pss_kib)
            reading["kinds"]["file-copy"] += copied
            reading["kinds"]["file"] += pss_kib - copied
            reading["files"][name] = reading["files"].get(name, 0) + pss_kib
        else:
            reading["kinds"][kind] += pss_kib

    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                header = MAPPING_HEADER.match(line)
                if header:
                    add(mapping)
                    name = header.group(1).strip()
                    mapping = [name, kind_of_mapping(name), 0, 0]
                elif line.startswith("Pss:"):
                    mapping[2] = int(line.split()[1])
                elif line.startswith("Anonymous:"):
                    mapping[3] = int(line.split()[1])
                elif line.startswith("Rss:"):
                    reading["rss_kib"] += int(line.split()[1])
                elif line.startswith("Private_Dirty:"):
                    reading["dirty_kib"] += int(line.split()[1])
            add(mapping)
    except OSError:
        return None
    return reading


def memory_by_process(root_pid):
    """{"pss_kib", "rss_kib", "roles": {role: reading summed over its processes}} of the
    tree; the ten largest file-backed mappings of each role are kept, the rest summed."""
    total = {"pss_kib": 0, "rss_kib": 0, "dirty_kib": 0, "roles": {}}
    for pid in [root_pid] + processes.descendants_of(root_pid):
        reading = smaps_of(pid)
        if reading is None:
            continue
        # A program rebuilt while it runs reads "NAME (deleted)".
        executable = os.path.basename(processes.executable_of(pid) or str(pid)).removesuffix(" (deleted)")
        role = total["roles"].setdefault(ROLES.get(executable, executable), {
            "pss_kib": 0, "rss_kib": 0, "dirty_kib": 0, "processes": 0, "kinds": dict.fromkeys(KINDS, 0), "files": {}})
        role["processes"] += 1
        for key in ("pss_kib", "rss_kib", "dirty_kib"):
            role[key] += reading[key]
            total[key] += reading[key]
        for kind, kib in reading["kinds"].items():
            role["kinds"][kind] += kib
        for path, kib in reading["files"].items():
            role["files"][path] = role["files"].get(path, 0) + kib
    for role in total["roles"].values():
        largest = sorted(role["files"].items(), key=lambda item: -item[1])
        role["files"] = dict(largest[:10])
    return total


def tray_item_of(host, pid):
    return wait_until(lambda: next((i for i in host.items() if host.process_id(i) == pid), None),
                      TRAY_ITEM_TIMEOUT_S, what=f"process {pid} to register a tray item")


def click_show(host, item):
    """Clicks Show as a panel does; returns the monotonic and wall clocks read right before
    the click's Event call (the look-ups of the menu come before them)."""
    entry = next(e for e in host.menu(item).walk() if e.label == SHOW_LABEL)
    menu = TrayItem(item.sender, host.properties(item)["Menu"])
    arguments = GLib.Variant("(isvu)", (entry.id, "clicked", GLib.Variant("s", ""), int(time.time())))
    clicked = (time.monotonic(), time.time())
    host._call(menu, MENU_INTERFACE, "Event", arguments, None)  # noqa: SLF001 - the timed call alone
    return clicked


def pixel(screen, x, y):
    image = screen.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
    blue, green, red = image.data[0], image.data[1], image.data[2]
    return red, green, blue


def wait_for_mark(screen, window, x, y, colour, since):
    """Seconds from `since` (monotonic) until the window is viewable, until the pixel first
    changes, and until it shows `colour` (None: not within the timeout); polled as fast as
    the X server answers."""
    deadline = since + FRAME_TIMEOUT_S
    before = pixel(screen, x, y)
    viewable = changed = None
    while time.monotonic() < deadline:
        now = time.monotonic()
        if viewable is None and window.is_viewable():
            viewable = now - since
        seen = pixel(screen, x, y)
        if changed is None and seen != before:
            changed = now - since
        if seen == colour:
            return viewable, changed, now - since
    return viewable, changed, None


def tray_reports(log, since):
    return [query_of(e) for e in log.entries()[since:] if e["path"].startswith(TRAY_REPORT + "?")]


def wait_for_tray_report(log, since, state, running):
    def probe():
        if not running.alive():
            raise RuntimeError(f"the program ended; stderr:\n{running.stderr()[-2000:]}")
        return next((r for r in tray_reports(log, since) if r["state"] == state), None)
    return wait_until(probe, 30, interval=0.02, what=f"the page's {state!r} report")


class NoTrayItem(Exception):
    pass


def one_run(subject, host, log, path_value, minutes):
    """One start; a start whose tray item never registers (the indicator library loses a
    registration now and then) is started again, once."""
    try:
        return one_start(subject, host, log, path_value, minutes)
    except NoTrayItem:
        print("  the tray item did not register; starting again", file=sys.stderr, flush=True)
        return one_start(subject, host, log, path_value, minutes)


def one_start(subject, host, log, path_value, minutes):
    since = log.mark()
    exec_monotonic = time.monotonic()
    running = subject.start(path_value)
    try:
        entry = wait_for_report(log, LOAD_REPORT, since, START_TIMEOUT_S, running)
        try:
            item = tray_item_of(host, running.pid)
        except WaitTimeout as timeout:
            raise NoTrayItem() from timeout
        readings = [{"at": "load", "memory": memory_by_process(running.pid)}]
        load_monotonic = entry["monotonic"]
        time.sleep(max(0.0, load_monotonic + SETTLE_AFTER_LOAD_S - time.monotonic()))
        readings.append({"at": "load + 10 s", "memory": memory_by_process(running.pid)})

        with xwin.XScreen() as screen:
            window = screen.wait_for_window(running.pid, title=TITLE)
            origin = window.geometry()
            window.request_close()
            wait_until(lambda: not window.is_mapped(), 15, what="the closed window to unmap")
            hidden_at = time.monotonic()
            hidden = wait_for_tray_report(log, since, "hidden", running)
            for minute in range(1, int(minutes) + 1):
                time.sleep(max(0.0, hidden_at + minute * 60 - time.monotonic()))
                readings.append({"at": f"hidden {minute} min", "memory": memory_by_process(running.pid)})
            if minutes != int(minutes):
                time.sleep(max(0.0, hidden_at + minutes * 60 - time.monotonic()))
                readings.append({"at": f"hidden {minutes:g} min", "memory": memory_by_process(running.pid)})

            shown_monotonic, shown_wall = click_show(host, item)
            viewable_s, changed_s, frame_s = wait_for_mark(
                screen, window, origin.x + MARK_PIXEL[0], origin.y + MARK_PIXEL[1], FIRST_HIDDEN_MARK,
                shown_monotonic)
        visible = wait_for_tray_report(log, since, "visible", running)
        return {
            "startup_s": load_monotonic - exec_monotonic,
            "minutes": minutes,
            "readings": readings,
            "show_to_frame_s": frame_s,
            "show_to_viewable_s": viewable_s,
            "show_to_first_pixel_change_s": changed_s,
            "show_to_visibilitychange_s": float(visible["visibleAt"]) / 1000.0 - shown_wall,
            "show_to_second_animation_frame_s": float(visible["frameAt"]) / 1000.0 - shown_wall,
            "counter_when_hidden": int(hidden["counter"]),
            "counter_when_shown": int(visible["counter"]),
            "web_data_kept": f"{visible['kept']} of 3",
        }
    finally:
        stop(running)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--items", type=int, default=0, help="the vault's items in the page (for the record)")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the program (for trying a setting)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    world = current_world()
    log = ServerLog(world.server_log)
    scratch = os.path.join(world.scratch_dir, "bench-tray")
    path_value = StubLaunchers(os.path.join(scratch, "launchers")).path_with_stubs()
    extra_env = dict(item.split("=", 1) for item in args.env)
    product = Subject("program", [os.path.realpath(args.program)], scratch, extra_env)

    runs = []
    with TrayHost() as host:
        for run in range(args.runs):
            print(f"tray phase, run {run + 1}: {args.minutes:g} min in the tray", file=sys.stderr, flush=True)
            runs.append(one_run(product, host, log, path_value, args.minutes))
    with open(args.out, "w") as out:
        json.dump({"phase": "tray", "items": args.items, "env": extra_env, "runs": runs}, out, indent=1)


if __name__ == "__main__":
    main()
