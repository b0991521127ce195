"""Round trips of the command bridge from a vault page, on each channel.

Runs inside tests/e2e/sandbox (bench/bridge/run.sh and bench/run.sh put it there):
starts the program under WebDriver, opens a vault page, and from the page
  - makes MEMORY_CALLS small admitted commands twice, with the memory of the program's
    process tree (PSS and RSS, also per process) read before, between and after;
  - times small admitted commands (app/name) on each channel, --runs times;
  - times opener/open (a stand-in launcher on PATH records the address) to its reply;
  - times the fan-out of one event (event/emit from the page) to 1, 100 and 10,000
    listeners of the page, until the last listener has run, beside a plain in-page
    dispatchEvent to as many listeners; goals: 100 listeners within twice the round trip
    of the message channel, 10,000 within 10 ms.
Pages get performance.now() at a coarse resolution, so latencies are taken per group of
calls (the group's time divided by its size) and percentiles are of those group means.
With --out the figures are also written as JSON for bench/startup/report.py.
"""

import argparse
import json
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "startup"))

from harness.homes import start_on_vault  # noqa: E402
from harness.world import current_world  # noqa: E402
from measure import memory_of_tree  # noqa: E402

SETTLE_S = 5.0

# Many calls in a row, several in flight, as a busy page would make them.
MANY_CALLS = """
const done = arguments[arguments.length - 1];
const [calls, inFlight] = arguments;
let next = 0;
const worker = async () => { while (next++ < calls) await window.__lockvale.invoke("app/name", {}); };
Promise.all(Array.from({length: inFlight}, worker)).then(() => done({}), error => done({error: String(error)}));
"""

# opener/open from the page to its reply, one at a time.
OPEN_REPLY = """
const done = arguments[arguments.length - 1];
const [calls] = arguments;
(async () => {
  const times = [];
  for (let i = 0; i < calls; i++) {
    const t = performance.now();
    await window.__lockvale.invoke("opener/open", {path: "https://elsewhere.test/bench-" + i});
    times.push(performance.now() - t);
  }
  return {times};
})().then(done, error => done({error: String(error)}));
"""

MEASURE = """
const done = arguments[arguments.length - 1];
const [channel, calls, group, inFlight] = arguments;
const invoke = () => window.__lockvale.invoke("app/name", {}, {channel});
(async () => {
  for (let i = 0; i < 200; i++) await invoke();  // warm up
  const groupMeans = [];
  const start = performance.now();
  for (let done = 0; done < calls; done += group) {
    const t = performance.now();
    for (let i = 0; i < group; i++) await invoke();
    groupMeans.push((performance.now() - t) / group);
  }
  const sequential = performance.now() - start;
  // Throughput with several requests in flight, as a busy page would send them.
  const startParallel = performance.now();
  let next = 0;
  const worker = async () => { while (next++ < calls) await invoke(); };
  await Promise.all(Array.from({length: inFlight}, worker));
  const parallel = performance.now() - startParallel;
  groupMeans.sort((a, b) => a - b);
  const at = q => groupMeans[Math.min(groupMeans.length - 1, Math.floor(q * groupMeans.length))];
  return {p50: at(0.5), p99: at(0.99), sequentialRps: calls / (sequential / 1000),
          parallelRps: calls / (parallel / 1000)};
})().then(done, error => done({error: String(error)}));
"""


# One event emitted from the page (on the message channel, whose round trip it is set
# against) to `count` listeners of it, until the last one has run;
# and the same number of listeners of a plain in-page EventTarget, for reference.
FANOUT = """
const done = arguments[arguments.length - 1];
const [count, rounds, group] = arguments;
(async () => {
  const name = "bench-fanout-" + count;
  let heard = 0, wake = null;
  const listener = () => { if (++heard === count) { const w = wake; wake = null; w(); } };
  for (let i = 0; i < count; i++) await window.__lockvale.listen(name, listener);
  const once = () => new Promise(resolve => {
    heard = 0;
    wake = resolve;
    window.__lockvale.invoke("event/emit", {event: name}, {channel: "message"});
  });
  for (let i = 0; i < 5; i++) await once();  // warm up
  const means = [];
  for (let r = 0; r < rounds; r++) {
    const t = performance.now();
    for (let g = 0; g < group; g++) await once();
    means.push((performance.now() - t) / group);
  }
  const target = new EventTarget();
  let dispatched = 0;
  for (let i = 0; i < count; i++) target.addEventListener(name, () => { dispatched++; });
  const dispatchMeans = [];
  for (let r = 0; r < rounds; r++) {
    const t = performance.now();
    for (let g = 0; g < group * 20; g++) target.dispatchEvent(new Event(name));
    dispatchMeans.push((performance.now() - t) / (group * 20));
  }
  const at = (list, q) => { list.sort((a, b) => a - b); return list[Math.min(list.length - 1, Math.floor(q * list.length))]; };
  return {count, p50: at(means, 0.5), p99: at(means, 0.99), dispatchP50: at(dispatchMeans, 0.5),
          dispatched: dispatched === count * rounds * group * 20};
})().then(done, error => done({error: String(error)}));
"""

# Goals for the fan-out: (listeners, limit in ms, or None for "twice the round trip").
FANOUT_GOALS = {100: None, 10000: 10.0}


def fanout_goal(count, round_trip_ms):
    if count not in FANOUT_GOALS:
        return None
    limit = FANOUT_GOALS[count]
    return 2 * round_trip_ms if limit is None else limit


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--calls", type=int, default=10000)
    parser.add_argument("--group", type=int, default=20)
    parser.add_argument("--in-flight", type=int, default=16)
    parser.add_argument("--runs", type=int, default=1, help="timed runs per channel")
    parser.add_argument("--memory-calls", type=int, default=0,
                        help="calls between the two memory readings (0: no memory figures)")
    parser.add_argument("--open-calls", type=int, default=20)
    parser.add_argument("--fanout", default="1,100,10000",
                        help="listener counts for the event fan-out (empty: none)")
    parser.add_argument("--fanout-rounds", type=int, default=30)
    parser.add_argument("--out", help="write the figures here as JSON")
    args = parser.parse_args()

    world = current_world()
    with tempfile.TemporaryDirectory() as scratch:
        # Stub launchers first on PATH: opener/open's reply is timed without a browser.
        session = start_on_vault(args.binary, world, Path(scratch))
        figures = {"calls": args.calls, "memory_calls": args.memory_calls, "channels": {}}
        try:
            page = world.vault_url + "/bridge.html"
            session.driver.get(page)
            session.wait_for_page(page)
            session.driver.set_script_timeout(1800)
            if args.memory_calls:
                session.driver.execute_async_script(MANY_CALLS, 1000, args.in_flight)  # warm up
                time.sleep(SETTLE_S)
                figures["memory_before_calls"] = memory_of_tree(session.pid)
                outcome = session.driver.execute_async_script(MANY_CALLS, args.memory_calls, args.in_flight)
                if "error" in outcome:
                    raise RuntimeError(f"bridge calls failed: {outcome['error']}")
                time.sleep(SETTLE_S)
                figures["memory_after_calls"] = memory_of_tree(session.pid)
                # As many again: growth that goes on is kept memory, a step that stays
                # is the engine's caches and heap settling at their working size.
                outcome = session.driver.execute_async_script(MANY_CALLS, args.memory_calls, args.in_flight)
                if "error" in outcome:
                    raise RuntimeError(f"bridge calls failed: {outcome['error']}")
                time.sleep(SETTLE_S)
                figures["memory_after_twice_calls"] = memory_of_tree(session.pid)
            for run in range(args.runs):
                for channel in ("scheme", "message") if run % 2 == 0 else ("message", "scheme"):
                    figures["channels"].setdefault(channel, []).append(session.driver.execute_async_script(
                        MEASURE, channel, args.calls, args.group, args.in_flight))
            for count in [int(c) for c in args.fanout.split(",") if c]:
                # A page of its own for each count, so that the listeners of one do not
                # weigh on the next.
                session.driver.get(page + f"?fanout={count}")
                session.wait_for_page(page + f"?fanout={count}")
                group = 20 if count <= 100 else 5
                figures.setdefault("fanout", []).append(session.driver.execute_async_script(
                    FANOUT, count, args.fanout_rounds, group))
            opened = session.driver.execute_async_script(OPEN_REPLY, args.open_calls)
            if "error" in opened:
                raise RuntimeError(f"opener/open failed: {opened['error']}")
            figures["open_reply_s"] = [t / 1000.0 for t in opened["times"]]
        finally:
            session.close()
    if args.out:
        with open(args.out, "w") as out:
            json.dump(figures, out, indent=1)
    rows = {channel: runs[-1] for channel, runs in figures["channels"].items()}

    print(f"{'channel':<9} {'p50 ms':>8} {'p99 ms':>8} {'req/s (1 in flight)':>20} "
          f"{'req/s (' + str(args.in_flight) + ' in flight)':>21}")
    for channel, row in rows.items():
        if "error" in row:
            print(f"{channel:<9} failed: {row['error']}")
            continue
        print(f"{channel:<9} {row['p50']:8.3f} {row['p99']:8.3f} {row['sequentialRps']:20.0f} "
              f"{row['parallelRps']:21.0f}")
    round_trip = rows.get("message", {}).get("p50")
    if figures.get("fanout"):
        print()
        print(f"{'listeners':>9} {'event p50 ms':>13} {'event p99 ms':>13} {'dispatchEvent ms':>17} "
              f"{'goal ms':>8}  met")
    for row in figures.get("fanout", []):
        if "error" in row:
            print(f"fan-out failed: {row['error']}")
            continue
        goal = fanout_goal(row["count"], round_trip) if round_trip else None
        met = "-" if goal is None else ("yes" if row["p50"] <= goal else "NO")
        goal_text = f"{goal:8.3f}" if goal is not None else f"{'-':>8}"
        print(f"{row['count']:9d} {row['p50']:13.3f} {row['p99']:13.3f} {row['dispatchP50']:17.4f} {goal_text}  {met}")
    print(json.dumps(rows))


if __name__ == "__main__":
    main()
