#!/usr/bin/python3
"""One phase of the startup and memory benchmark, run inside tests/e2e/sandbox.

Starts the program and the bare reference window in turn (alternating which goes first
in each round, after one untimed warm-up start of each) and writes what it saw as JSON:

  startup    exec -> the page's load event, in seconds. The page (bench-probe.js) posts
             to /__bench/load from its load handler; the sample server logs the request
             with its monotonic clock (--log-times), the clock read here before exec.
  memory     RSS and PSS summed over the process tree (UI, web and network processes),
             from /proc/PID/smaps_rollup, at the load event and 10 s after it.
  navigation (program only) a refused navigation while the launcher hangs for 10 s:
             the page's own times to the next timer tick and to the script of a vault
             page navigated to behind it; the same vault navigation alone as baseline;
             and one control run in which the program's process is stopped for 2 s
             while the page navigates (the probe must see that).

The program runs with an indicator host on the session bus and without
LOCKVALE_AUTOMATION; each program keeps one data directory for all its starts, so every
timed start is a start with existing data.
"""

import argparse
import json
import os
import signal
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import processes  # noqa: E402
from harness.driver import program_environment  # noqa: E402
from harness.launchers import StubLaunchers  # noqa: E402
from harness.server_log import ServerLog  # noqa: E402
from harness.tray_host import TrayHost  # noqa: E402
from harness.waiting import wait_until  # noqa: E402
from harness.world import current_world  # noqa: E402

LOAD_REPORT = "/__bench/load"
NAVIGATION_REPORT = "/__bench/navigation"
SETTLE_AFTER_LOAD_S = 10.0
LAUNCHER_HANG_S = 10.0
START_TIMEOUT_S = 60
CONTROL_STOP_S = 2.0


def memory_of_tree(root_pid):
    """{"rss_kib", "pss_kib", "processes": {executable name: [rss, pss]}} over root_pid and
    every process below it."""
    total = {"rss_kib": 0, "pss_kib": 0, "processes": {}}
    for pid in [root_pid] + processes.descendants_of(root_pid):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                fields = dict(line.split(":", 1) for line in rollup if line.count(":") == 1)
        except OSError:
            continue  # gone, or a zombie without an address space
        rss = int(fields.get("Rss", "0 kB").split()[0])
        pss = int(fields.get("Pss", "0 kB").split()[0])
        name = os.path.basename(processes.executable_of(pid) or str(pid))
        total["rss_kib"] += rss
        total["pss_kib"] += pss
        entry = total["processes"].setdefault(name, [0, 0])
        entry[0] += rss
        entry[1] += pss
    return total


class Subject:
    """One of the two programs: how to start it and where it keeps its data."""

    def __init__(self, name, argv, scratch, extra_env=None):
        self.name = name
        self.argv = argv
        self.home = os.path.join(scratch, name, "home")
        self.logs = os.path.join(scratch, name, "logs")
        self.extra_env = extra_env or {}
        self.starts = 0
        for path in (self.home, self.logs):
            os.makedirs(path, mode=0o700, exist_ok=True)

    def environment(self, path_value):
        overrides = {
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "PATH": path_value,
            "LOCKVALE_AUTOMATION": None,
            **self.extra_env,
        }
        return program_environment(overrides, automation=False)

    def start(self, path_value):
        self.starts += 1
        stderr = os.path.join(self.logs, f"start-{self.starts}.stderr")
        return processes.Running(self.argv, self.environment(path_value), stderr)


def stop(running):
    """Kills the program's process tree and waits until all of it is gone: pages that the
    old processes still share would lower the next start's PSS."""
    tree = [running.pid] + processes.descendants_of(running.pid)
    processes.kill_tree(running.pid)
    running.kill()
    wait_until(lambda: not any(processes.is_running(pid) for pid in tree), 20,
               what=f"the processes {tree} to end")
    # The server's side of the old connections closes before the next start.
    time.sleep(0.5)


def query_of(entry):
    return {k: v[0] for k, v in urllib.parse.parse_qs(urllib.parse.urlsplit(entry["path"]).query).items()}


def wait_for_report(log, path, since, timeout, running):
    def probe():
        if not running.alive():
            raise RuntimeError(f"the program ended; stderr:\n{running.stderr()[-2000:]}")
        return next((e for e in log.entries()[since:] if e["path"].startswith(path + "?")), None)
    return wait_until(probe, timeout, interval=0.02, what=f"a request for {path}")


def one_start(subject, log, path_value, with_memory):
    since = log.mark()
    exec_wall = time.time()
    exec_monotonic = time.monotonic()
    running = subject.start(path_value)
    try:
        entry = wait_for_report(log, LOAD_REPORT, since, START_TIMEOUT_S, running)
        result = {"startup_s": entry["monotonic"] - exec_monotonic}
        page = query_of(entry)
        navigation_start = float(page["navigationStart"]) / 1000.0
        result["page"] = {
            "exec_to_navigation_start_s": navigation_start - exec_wall,
            **{k: (float(v) / 1000.0 - navigation_start if float(v) else None)
               for k, v in page.items() if k != "navigationStart"},
        }
        if with_memory:
            result["memory_at_load"] = memory_of_tree(running.pid)
            time.sleep(max(0.0, exec_monotonic + result["startup_s"] + SETTLE_AFTER_LOAD_S - time.monotonic()))
            result["memory_after_10s"] = memory_of_tree(running.pid)
        return result
    finally:
        stop(running)


def timed_starts(subjects, log, path_value, runs, with_memory):
    results = {s.name: [] for s in subjects}
    for subject in subjects:  # warm-up: page cache, data directories, font caches
        one_start(subject, log, path_value, with_memory=False)
    for round_number in range(runs):
        order = subjects if round_number % 2 == 0 else list(reversed(subjects))
        for subject in order:
            result = one_start(subject, log, path_value, with_memory)
            results[subject.name].append(result)
            print(f"  {subject.name:9} round {round_number + 1}: load event after "
                  f"{result['startup_s'] * 1000:.0f} ms", file=sys.stderr, flush=True)
    return results


def one_refused_navigation(product, log, launchers, path_value, ui_stop_s, refused=True):
    """The page's times for one refused navigation. With ui_stop_s, the program's own
    process is stopped for that long while the page navigates: a control that shows the
    probe does wait for the program's decision."""
    calls_before = len(launchers.calls())
    since = log.mark()
    running = product.start(path_value)
    try:
        if ui_stop_s:
            wait_for_report(log, LOAD_REPORT, since, START_TIMEOUT_S, running)
            os.kill(running.pid, signal.SIGSTOP)
            time.sleep(ui_stop_s)
            os.kill(running.pid, signal.SIGCONT)
        entry = wait_for_report(log, NAVIGATION_REPORT, since, START_TIMEOUT_S, running)
        reply = query_of(entry)
        result = {"tick_s": float(reply["tick"]) / 1000.0, "reply_s": float(reply["reply"]) / 1000.0}
        if refused:
            launched = launchers.wait_for_calls(calls_before + 1, timeout=LAUNCHER_HANG_S)
            result["launcher_args"] = launched[-1]["args"]
        return result
    finally:
        stop(running)


def refused_navigation(product, log, site_vault_dir, world, scratch, runs):
    """Refused navigations while the launcher hangs, the same page without the refused
    navigation (baseline; alternated with them), then one control run."""
    launchers = StubLaunchers(os.path.join(scratch, "hanging-launchers"), sleep=LAUNCHER_HANG_S)
    mode_file = os.path.join(site_vault_dir, "bench-mode.json")
    target = f"https://{world.elsewhere_host}/page"
    cases = [("hanging_launcher", target, 0), ("baseline_no_refusal", None, 0)] * runs
    # The control's page waits until the runner has surely stopped the program.
    cases.append(("control_ui_stopped", target, CONTROL_STOP_S))
    results = {}
    try:
        for case, address, ui_stop_s in cases:
            with open(mode_file, "w") as mode:
                json.dump({"navigate": address, "delay_ms": 500 if ui_stop_s else 0}, mode)
            result = one_refused_navigation(product, log, launchers, launchers.path_with_stubs(),
                                            ui_stop_s, refused=address is not None)
            results.setdefault(case, []).append(result)
            print(f"  navigation, {case}: tick {result['tick_s'] * 1000:.0f} ms, "
                  f"next page {result['reply_s'] * 1000:.0f} ms", file=sys.stderr, flush=True)
    finally:
        os.unlink(mode_file)
    return results


def traced_starts(subjects, log, path_value, runs, library, scratch):
    """Start-up steps of each program (alternated as in timed_starts), from the preloaded
    tracing library: for every event, its offset from exec in ms of its first occurrence
    in each run (None if it did not occur), plus the load event as the server saw it."""
    per_run = {subject.name: [] for subject in subjects}
    for run in range(runs):
        for subject in (subjects if run % 2 == 0 else list(reversed(subjects))):
            trace_path = os.path.join(scratch, f"trace-{subject.name}-{run}.txt")
            subject.extra_env = {"LD_PRELOAD": library, "LV_STARTUP_TRACE": trace_path}
            since = log.mark()
            exec_monotonic = time.monotonic()
            running = subject.start(path_value)
            try:
                entry = wait_for_report(log, LOAD_REPORT, since, START_TIMEOUT_S, running)
            finally:
                stop(running)
                subject.extra_env = {}
            seen = {"server: load report": (entry["monotonic"] - exec_monotonic) * 1000.0}
            with open(trace_path) as trace:
                for line in trace:
                    micros, event = line.rstrip("\n").split(" ", 1)
                    seen.setdefault(event, int(micros) / 1000.0 - exec_monotonic * 1000.0)
            per_run[subject.name].append(seen)
    # One list per event, one entry per run (None where the run lacked the event).
    timelines = {}
    for name, runs_seen in per_run.items():
        names = {event for seen in runs_seen for event in seen}
        timelines[name] = {event: [seen.get(event) for seen in runs_seen] for event in names}
    return timelines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--site-vault", required=True, help="the served vault/ directory (for bench-mode.json)")
    parser.add_argument("--phase", required=True, help="name of this phase in the output")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--navigation", action="store_true")
    parser.add_argument("--trace", help="the startup-trace library: add traced starts of both programs")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    world = current_world()
    log = ServerLog(world.server_log)
    scratch = os.path.join(world.scratch_dir, "bench")
    quiet_launchers = StubLaunchers(os.path.join(scratch, "launchers"))
    path_value = quiet_launchers.path_with_stubs()
    product = Subject("program", [os.path.realpath(args.program)], scratch)
    reference_home = os.path.join(scratch, "reference", "home")
    reference = Subject("reference", [os.path.realpath(args.reference), world.vault_start_page,
                                      os.path.join(reference_home, "web-data")], scratch)

    output = {"phase": args.phase, "runs": args.runs}
    with TrayHost():
        print(f"phase {args.phase}:", file=sys.stderr, flush=True)
        output["starts"] = timed_starts([product, reference], log, path_value, args.runs, args.memory)
        if args.navigation:
            output["navigation"] = refused_navigation(product, log, args.site_vault, world, scratch, args.runs)
        if args.trace:
            output["trace"] = traced_starts([product, reference], log, path_value, args.runs,
                                            os.path.realpath(args.trace), scratch)
    with open(args.out, "w") as out:
        json.dump(output, out, indent=1)


if __name__ == "__main__":
    main()
