#!/usr/bin/env bash
# How long the window waits while a vault page runs image commands at the largest sizes
# the program takes (image/new and image/rgba of 256 x 256, image/from_bytes of 512 KiB):
# a WebDriver round trip that the program's main thread answers (the window's rectangle),
# timed while the page keeps those commands going, beside the same round trip with the page idle. Goal:
# the worst round trip at most 100 ms above the idle median. Runs in the end-to-end test
# world; needs root for its namespaces.
#   bench/images/run.sh [BUILD_DIR] [--seconds N]
# BUILD_DIR (default out/bench) is configured with the test vault host when it has no
# cache yet, as a release build.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/out/bench
extra=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) extra+=(--seconds "$2"); shift 2 ;;
    *) build=$(realpath -m "$1"); shift ;;
  esac
done

"$repo/bench/build-program.sh" "$build"

timeout --kill-after=30 600 "$repo/tests/e2e/sandbox" \
  /usr/bin/python3 "$here/measure.py" --binary "$build/lockvale-desktop" "${extra[@]}"
