#!/usr/bin/python3
"""Prints the one table of bench/run.sh from the phases' JSON files.

  report.py PHASE_JSON... [--bridge BRIDGE_JSON]

For every figure: median, min and max of the program and of the reference, and the
ratio of the medians (program / reference). Figures of the program alone (bridge,
opener, refused navigation) have no reference; the memory rows after many bridge calls
compare the program with itself before, and say so. The tray phase has its own tables
(bench/tray/report_tray.py)."""

import json
import statistics
import sys

MIB = 1024.0


def startup_rows(label):
    yield (f"startup, exec -> load event ({label}), ms", 1000.0,
           lambda r: r["startup_s"])


def memory_rows():
    for moment, title in (("memory_at_load", "at load"), ("memory_after_10s", "load + 10 s")):
        for kind in ("pss", "rss"):
            yield (f"{kind.upper()} of the process tree, {title}, MiB", 1.0 / MIB,
                   lambda r, m=moment, k=kind: r[m][f"{k}_kib"] if m in r else None)


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def cell(stats, scale):
    if stats is None:
        return f"{'-':>8} {'-':>8} {'-':>8}"
    return " ".join(f"{v * scale:8.1f}" for v in stats)


def print_table(rows):
    """rows: (title, program stats, reference stats, scale[, own ratio])."""
    header = f"{'figure':74} | {'program: median':>15} {'min':>8} {'max':>8} | " \
             f"{'reference: median':>17} {'min':>8} {'max':>8} | {'ratio':>6}"
    print(header)
    print("-" * len(header))
    for title, program, reference, scale, *own in rows:
        if own:
            ratio = f"{own[0]:6.2f}"
        elif program and reference and reference[0]:
            ratio = f"{program[0] / reference[0]:6.2f}"
        else:
            ratio = f"{'-':>6}"
        print(f"{title:74} | {cell(program, scale):>33} | {cell(reference, scale):>35} | {ratio}")


def bridge_rows(bridge):
    rows = []
    for channel, runs in sorted(bridge["channels"].items()):
        runs = [r for r in runs if "error" not in r]
        for key, what, scale in (("p50", "round trip p50, us", 1000.0), ("p99", "round trip p99, us", 1000.0),
                                 ("sequentialRps", "requests/s, 1 in flight", 1.0),
                                 ("parallelRps", "requests/s, 16 in flight", 1.0)):
            rows.append((f"bridge, {channel} channel: {what}", summary(r[key] for r in runs), None, scale))
    for count in sorted({row["count"] for row in bridge.get("fanout", []) if "error" not in row}):
        runs = [row for row in bridge["fanout"] if row.get("count") == count and "error" not in row]
        rows.append((f"bridge, one event to {count:,} listeners of the page: p50, us",
                     summary(r["p50"] for r in runs), None, 1000.0))
        rows.append((f"bridge, in-page dispatchEvent to {count:,} listeners, us",
                     summary(r["dispatchP50"] for r in runs), None, 1000.0))
    if bridge.get("open_reply_s"):
        rows.append(("opener/open: time to reply, ms", summary(bridge["open_reply_s"]), None, 1000.0))
    if "memory_after_calls" in bridge:
        calls = bridge["memory_calls"]
        readings = [("before", bridge["memory_before_calls"]), (f"{calls:,}", bridge["memory_after_calls"])]
        if "memory_after_twice_calls" in bridge:
            readings.append((f"{2 * calls:,}", bridge["memory_after_twice_calls"]))
        rows += growth_rows("bridge calls", readings)
    return rows


# The processes whose growth tells kept memory in the program's own code (the UI
# process) from the engine's (the web process).
GROWTH_PROCESSES = (("program", None), ("UI process", "lockvale-desktop"), ("web process", "WebKitWebProcess"))


def kib_of(reading, kind, process):
    if process is None:
        return reading[f"{kind}_kib"]
    rss, pss = reading["processes"].get(process, (0, 0))
    return pss if kind == "pss" else rss


def growth_rows(what, readings):
    """One row per process, kind and reading after the first; ratio: / the reading before it."""
    rows = []
    for title, process in GROWTH_PROCESSES:
        for kind in ("pss", "rss"):
            for (_, previous), (label, reading) in zip(readings, readings[1:]):
                value, base = kib_of(reading, kind, process), kib_of(previous, kind, process)
                if not value or not base:
                    continue
                rows.append((f"{kind.upper()}, {title} after {label} {what}, MiB (ratio: / reading before)",
                             summary([value]), None, 1.0 / MIB, value / base))
    return rows


# The start-up split into steps that both programs take, between traced events; "exec"
# is the runner's clock reading before it started the program.
TRACE_STEPS = (
    ("exec", "preload-constructor", "loading and linking the libraries"),
    ("preload-constructor", "gtk-init begin", "own code before GTK"),
    ("gtk-init begin", "gtk-init end", "GTK initialisation"),
    ("gtk-init end", "web-context-new begin", "between GTK and the web context"),
    ("web-context-new begin", "web-context-new end", "creating the web context"),
    ("web-context-new end", "load-uri https://vault.lockvale.test/", "web context -> load_uri"),
    ("load-uri https://vault.lockvale.test/", "load-changed started", "load_uri -> load started (web process start)"),
    ("load-changed started", "load-changed committed", "load started -> committed"),
    ("load-changed committed", "server: load report", "committed -> load event seen by the server"),
)


def step_durations(events, start, end):
    """Per run end - start, for the runs that have both events."""
    ends = events.get(end, [])
    starts = [0.0] * len(ends) if start == "exec" else events.get(start, [])
    return [b - a for a, b in zip(starts, ends) if a is not None and b is not None]


def intervals_of_trace(phase):
    """Median [min, max] of each start-up step over the phase's traced runs."""
    print(f"\nstart-up steps ({phase['phase']}, traced runs), ms: median [min, max]")
    print(f"  {'step':48} {'program':>24} {'reference':>24}  ratio")
    for start, end, title in TRACE_STEPS:
        cells, medians = [], []
        for name in ("program", "reference"):
            values = step_durations(phase["trace"][name], start, end)
            if values:
                medians.append(statistics.median(values))
                cells.append(f"{medians[-1]:7.1f} [{min(values):6.1f}, {max(values):6.1f}]")
            else:
                medians.append(None)
                cells.append("-")
        ratio = f"{medians[0] / medians[1]:5.2f}" if None not in medians and medians[1] > 0 else "    -"
        print(f"  {title:48} {cells[0]:>24} {cells[1]:>24}  {ratio}")


def main(arguments):
    bridge = None
    if "--bridge" in arguments:
        at = arguments.index("--bridge")
        bridge = json.load(open(arguments[at + 1]))
        arguments = arguments[:at] + arguments[at + 2:]
    phases = [json.load(open(p)) for p in arguments]
    rows = []
    for phase in phases:
        starts = phase["starts"]
        label = phase["phase"]
        generators = list(startup_rows(label))
        if "memory_at_load" in starts["program"][0]:
            generators += list(memory_rows())
        for title, scale, pick in generators:
            rows.append((title, summary(map(pick, starts["program"])),
                         summary(map(pick, starts["reference"])), scale))
    for phase in phases:
        navigation = phase.get("navigation", {})
        for case, title in (("hanging_launcher", "refused, launcher hangs 10 s"),
                            ("baseline_no_refusal", "baseline, no refused nav."),
                            ("control_ui_stopped", "control: program stopped 2 s")):
            for key, what in (("tick_s", "next timer tick"), ("reply_s", "vault page behind it")):
                if navigation.get(case):
                    rows.append((f"navigation, {title}: {what}, ms",
                                 summary(r[key] for r in navigation[case]), None, 1000.0))
    if bridge:
        rows += bridge_rows(bridge)
    print_table(rows)
    for phase in phases:
        if "trace" in phase:
            intervals_of_trace(phase)
    for phase in phases:
        for name, events in phase.get("trace", {}).items():
            print(f"\nstart-up steps of the {name} ({phase['phase']}), ms after exec: median [min, max]")
            present = {event: [o for o in offsets if o is not None] for event, offsets in events.items()}
            for event, offsets in sorted(present.items(), key=lambda item: statistics.median(item[1])):
                missing = len(events[event]) - len(offsets)
                note = f"  (missing in {missing} run(s))" if missing else ""
                print(f"  {statistics.median(offsets):8.1f} [{min(offsets):7.1f}, {max(offsets):7.1f}]  {event}{note}")
    for phase in phases:
        first = phase["starts"]["program"][0]
        if "memory_at_load" in first:
            print(f"\nper executable at load, first timed round ({phase['phase']}), RSS / PSS MiB:")
            for name in ("program", "reference"):
                parts = phase["starts"][name][0]["memory_at_load"]["processes"]
                text = ", ".join(f"{exe} {rss / MIB:.0f}/{pss / MIB:.0f}" for exe, (rss, pss) in sorted(parts.items()))
                print(f"  {name:9}: {text}")


if __name__ == "__main__":
    main(sys.argv[1:])
