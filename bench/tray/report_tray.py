#!/usr/bin/python3
"""Prints the tray phase's figures (measure_tray.py's JSON) as tables:

  report_tray.py TRAY_JSON

PSS and private dirty memory (which other programs on the machine do not change) in MiB
per process and of the tree at every reading; PSS by kind for each process at
10 s after load and at the last reading in the tray; the largest file-backed mappings that
remain; Show to the first frame; the page's counter across the hidden time. With several
runs, every figure is the median over the runs."""

import json
import statistics
import sys

MIB = 1024.0
ROLES = ("ui", "web", "network")
KINDS = ("file", "file-copy", "heap", "anon", "shmem", "stack", "other")


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def memory_of(reading, role=None, key="pss_kib"):
    memory = reading["memory"]
    if role is None:
        return memory[key]
    return memory["roles"].get(role, {}).get(key, 0)


def kind_pss(reading, role, kind):
    return reading["memory"]["roles"].get(role, {}).get("kinds", {}).get(kind, 0)


def reading_named(run, name):
    return next(r for r in run["readings"] if r["at"] == name)


def mib(kib):
    return f"{kib / MIB:8.1f}" if kib is not None else f"{'-':>8}"


def print_memory(runs, key, title):
    names = [r["at"] for r in runs[0]["readings"]]
    print(f"{title}, MiB (median of {len(runs)} run(s))".ljust(38) + f"{'tree':>9} " + " ".join(f"{r:>8}" for r in ROLES))
    for name in names:
        tree = median(memory_of(reading_named(run, name), None, key) for run in runs)
        parts = [median(memory_of(reading_named(run, name), role, key) for run in runs) for role in ROLES]
        print(f"  {name:36} {mib(tree)} " + " ".join(mib(p) for p in parts))
    settled, last = "load + 10 s", names[-1]
    ratio = median(memory_of(reading_named(run, last), None, key) / memory_of(reading_named(run, settled), None, key)
                   for run in runs)
    print(f"  tree {title} {last} / {settled}: {ratio:.3f}\n")


def print_kinds(runs):
    settled, last = "load + 10 s", runs[0]["readings"][-1]["at"]
    print(f"\nPSS by kind, MiB: {settled} -> {last}")
    print(f"  {'process':8} " + " ".join(f"{k:>17}" for k in KINDS))
    for role in ROLES:
        cells = []
        for kind in KINDS:
            before = median(kind_pss(reading_named(run, settled), role, kind) for run in runs)
            after = median(kind_pss(reading_named(run, last), role, kind) for run in runs)
            cells.append(f"{before / MIB:7.1f} -> {after / MIB:6.1f}")
        print(f"  {role:8} " + " ".join(f"{c:>17}" for c in cells))
    print(f"\nlargest file-backed mappings at {last}, first run, PSS MiB:")
    for role in ROLES:
        files = reading_named(runs[0], last)["memory"]["roles"].get(role, {}).get("files", {})
        text = ", ".join(f"{path.rsplit('/', 1)[-1]} {kib / MIB:.1f}" for path, kib in list(files.items())[:5])
        print(f"  {role:8} {text}")


def print_show(runs):
    print("\nShow after the time in the tray, ms (median [min, max]):")
    for key, title in (("show_to_viewable_s", "Show -> the window viewable on the X server"),
                       ("show_to_first_pixel_change_s", "Show -> the mark's pixel first changes"),
                       ("show_to_frame_s", "Show -> first frame on the screen (the mark's pixel)"),
                       ("show_to_visibilitychange_s", "Show -> the page's visibilitychange"),
                       ("show_to_second_animation_frame_s", "Show -> the page's second animation frame")):
        values = [run[key] * 1000.0 for run in runs if run.get(key) is not None]
        if values:
            print(f"  {title:56} {statistics.median(values):7.1f} [{min(values):.1f}, {max(values):.1f}]")
        else:
            print(f"  {title:56} not seen")
    for run in runs:
        hidden_s = run["minutes"] * 60
        ticks = run["counter_when_shown"] - run["counter_when_hidden"]
        print(f"  page counter: {run['counter_when_hidden']} when hidden, {run['counter_when_shown']} when shown "
              f"({ticks} ticks of 100 ms in {hidden_s:.0f} s); web data written at hiding and read "
              f"after Show: {run.get('web_data_kept', '-')}")


def main(path):
    result = json.load(open(path))
    runs = result["runs"]
    if result.get("env"):
        print("program environment: " + " ".join(f"{k}={v}" for k, v in result["env"].items()))
    print_memory(runs, "pss_kib", "PSS")
    print_memory(runs, "dirty_kib", "private dirty")
    print_kinds(runs)
    print_show(runs)


if __name__ == "__main__":
    main(sys.argv[1])
