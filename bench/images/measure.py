"""The window's wait while a vault page runs image commands at the largest sizes.

Runs inside tests/e2e/sandbox (bench/images/run.sh puts it there): starts the program
under WebDriver on the vault page, times --rounds WebDriver round trips (the window's
rectangle, which the program's main thread answers without the page) with the
page idle, then starts a loop in the page that keeps image/new and image/rgba of a
256 x 256 image and image/from_bytes of 512 KiB of PNG going, and times round trips for
--seconds while it runs. The worst round trip is about the longest the window did not
answer. Prints the figures and whether the
goal held: the worst round trip under load at most 100 ms above the idle median.
"""

import argparse
import statistics
import sys
import tempfile
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from harness.homes import start_on_vault  # noqa: E402
from harness.png import chunk, rgba_png  # noqa: E402
from harness.world import current_world  # noqa: E402

GOAL_MS = 100.0
SIDE = 256
ENCODED_LIMIT = 512 * 1024

# The page's loop: the three commands in turn until window.lvImageLoopStop is set;
# counts what it did in window.lvImageLoop.
IMAGE_LOOP = """
const [encoded, side, channel] = arguments;
const bridge = {invoke: (key, args) => window.__lockvale.invoke(key, args, channel ? {channel} : undefined)};
const rgba = new Array(side * side * 4).fill(200);
window.lvImageLoop = {rounds: 0, error: null};
window.lvImageLoopStop = false;
(async () => {
  while (!window.lvImageLoopStop) {
    const made = await bridge.invoke("image/new", {rgba, width: side, height: side});
    const decoded = await bridge.invoke("image/from_bytes", {bytes: encoded});
    await bridge.invoke("image/rgba", {rid: made});
    await bridge.invoke("image/rgba", {rid: decoded});
    await bridge.invoke("resource/close", {rid: made});
    await bridge.invoke("resource/close", {rid: decoded});
    window.lvImageLoop.rounds += 1;
  }
})().catch(error => { window.lvImageLoop.error = String(error); });
"""


def largest_png():
    """A 256 x 256 RGBA PNG stored without compression (the costliest to decode), padded
    with an ancillary chunk to the encoded-data limit."""
    rows = b"".join(b"\x00" + bytes((x * 7 + y) % 256 for x in range(SIDE * 4)) for y in range(SIDE))
    stored = zlib.compress(rows, 0)
    padding = ENCODED_LIMIT - len(rgba_png(SIDE, SIDE, stored)) - 12  # a chunk's own bytes
    return rgba_png(SIDE, SIDE, stored, extra_chunks=chunk(b"teXt", b"c\x00" + b"x" * max(0, padding - 2)))


def round_trips(driver, seconds=None, rounds=None):
    times = []
    end = time.monotonic() + (seconds or 0)
    while (rounds is not None and len(times) < rounds) or (seconds is not None and time.monotonic() < end):
        started = time.monotonic()
        driver.get_window_rect()
        times.append((time.monotonic() - started) * 1000)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--rounds", type=int, default=200, help="idle round trips")
    parser.add_argument("--seconds", type=float, default=20, help="round trips under load")
    parser.add_argument("--channel", choices=["scheme", "message"], help="the page's channel (default: its own choice)")
    args = parser.parse_args()

    world = current_world()
    encoded = list(largest_png())
    assert len(encoded) <= ENCODED_LIMIT
    with tempfile.TemporaryDirectory() as scratch:
        session = start_on_vault(args.binary, world, Path(scratch))
        try:
            driver = session.driver
            idle = round_trips(driver, rounds=args.rounds)
            driver.execute_script(IMAGE_LOOP, encoded, SIDE, args.channel)
            loaded = round_trips(driver, seconds=args.seconds)
            driver.execute_script("window.lvImageLoopStop = true")
            loop = driver.execute_script("return window.lvImageLoop")
        finally:
            session.close()
    if loop.get("error"):
        raise SystemExit(f"the page's image loop failed: {loop['error']}")
    idle_median = statistics.median(idle)
    worst = max(loaded)
    print(f"idle round trip:       p50 {idle_median:7.1f} ms  max {max(idle):7.1f} ms  ({len(idle)})")
    print(f"under image commands:  p50 {statistics.median(loaded):7.1f} ms  "
          f"p99 {sorted(loaded)[int(0.99 * (len(loaded) - 1))]:7.1f} ms  max {worst:7.1f} ms  ({len(loaded)})")
    print(f"page's rounds of new + from_bytes + 2 x rgba: {loop['rounds']} in {args.seconds:g} s")
    held = worst - idle_median <= GOAL_MS
    print(f"goal (worst at most {GOAL_MS:g} ms above the idle median): {'held' if held else 'MISSED'}")


if __name__ == "__main__":
    main()
