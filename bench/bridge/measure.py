"""Round trips of the command bridge from a vault page, on each channel.

Runs inside tests/e2e/sandbox (bench/bridge/run.sh puts it there): starts the program
under WebDriver, opens a vault page, and times small admitted commands from the page.
Pages get performance.now() at a coarse resolution, so latencies are taken per group of
calls (the group's time divided by its size) and percentiles are of those group means.
"""

import argparse
import json
import os
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from harness.driver import LockvaleSession, program_environment  # noqa: E402
from harness.world import current_world  # noqa: E402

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--calls", type=int, default=10000)
    parser.add_argument("--group", type=int, default=20)
    parser.add_argument("--in-flight", type=int, default=16)
    args = parser.parse_args()

    world = current_world()
    with tempfile.TemporaryDirectory() as scratch:
        home = Path(scratch) / "home"
        env = {"HOME": home, "XDG_DATA_HOME": home / "data", "XDG_RUNTIME_DIR": Path(scratch) / "run"}
        for path in env.values():
            path.mkdir(parents=True, exist_ok=True)
            path.chmod(0o700)
        session = LockvaleSession(args.binary, program_environment({k: str(v) for k, v in env.items()}),
                                  os.path.join(scratch, "webdriver.log"))
        try:
            session.wait_for_page(world.vault_start_page)
            page = world.vault_url + "/bridge.html"
            session.driver.get(page)
            session.wait_for_page(page)
            session.driver.set_script_timeout(600)
            rows = {}
            for channel in ("scheme", "message"):
                rows[channel] = session.driver.execute_async_script(
                    MEASURE, channel, args.calls, args.group, args.in_flight)
        finally:
            session.close()

    print(f"{'channel':<9} {'p50 ms':>8} {'p99 ms':>8} {'req/s (1 in flight)':>20} "
          f"{'req/s (' + str(args.in_flight) + ' in flight)':>21}")
    for channel, row in rows.items():
        if "error" in row:
            print(f"{channel:<9} failed: {row['error']}")
            continue
        print(f"{channel:<9} {row['p50']:8.3f} {row['p99']:8.3f} {row['sequentialRps']:20.0f} "
              f"{row['parallelRps']:21.0f}")
    print(json.dumps(rows))


if __name__ == "__main__":
    main()
