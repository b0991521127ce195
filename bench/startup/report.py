#!/usr/bin/python3
"""Prints the table of the startup and memory benchmark from the phases' JSON files.

  report.py PHASE_JSON...

For every figure: median, min and max of the program and of the reference, and the
ratio of the medians (program / reference)."""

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
    header = f"{'figure':74} | {'program: median':>15} {'min':>8} {'max':>8} | " \
             f"{'reference: median':>17} {'min':>8} {'max':>8} | {'ratio':>6}"
    print(header)
    print("-" * len(header))
    for title, program, reference, scale in rows:
        ratio = f"{program[0] / reference[0]:6.2f}" if program and reference and reference[0] else f"{'-':>6}"
        print(f"{title:74} | {cell(program, scale):>33} | {cell(reference, scale):>35} | {ratio}")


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


def main(paths):
    phases = [json.load(open(p)) for p in paths]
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
    print_table(rows)
    for phase in phases:
        if "idle_tray" in phase:
            idle = phase["idle_tray"]
            print(f"\nprogram idle in the tray for {idle['minutes']:g} min: PSS "
                  f"{idle['memory_at_load']['pss_kib'] / MIB:.1f} -> {idle['memory_idle']['pss_kib'] / MIB:.1f} MiB, RSS "
                  f"{idle['memory_at_load']['rss_kib'] / MIB:.1f} -> {idle['memory_idle']['rss_kib'] / MIB:.1f} MiB")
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
