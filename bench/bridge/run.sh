#!/usr/bin/env bash
# Round trip of a small admitted command (app/name) from a vault page, per channel:
# p50 and p99 over 10,000 calls, and requests per second with one and with 16 requests
# in flight; the fan-out of one event to 1, 100 and 10,000 listeners of the page. Runs in
# the end-to-end test world; needs root for its namespaces.
#   bench/bridge/run.sh [BUILD_DIR] [--calls N] [--fanout COUNTS]
# BUILD_DIR (default out/bench) is configured with the test vault host when it has no
# cache yet, as a release build.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/out/bench
extra=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --calls) extra+=(--calls "$2"); shift 2 ;;
    --fanout) extra+=(--fanout "$2"); shift 2 ;;
    *) build=$(realpath -m "$1"); shift ;;
  esac
done

"$repo/bench/build-program.sh" "$build"

timeout --kill-after=30 1200 "$repo/tests/e2e/sandbox" \
  /usr/bin/python3 "$here/measure.py" --binary "$build/lockvale-desktop" "${extra[@]}"
