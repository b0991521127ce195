#!/usr/bin/env bash
# Two starts on one data directory, round after round (see measure_two_instances.py): what
# was lost of the cookies and local storage each round wrote, and how each second start
# ended. Runs in the end-to-end test world with the suite's fixtures; needs root.
#   bench/instances/run.sh [BUILD_DIR]    (LV_MEASURE_ROUNDS, default 5)
# BUILD_DIR (default out/bench) is configured with the test vault host when it has no
# cache yet, as a release build.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$repo/out/bench}")

"$repo/bench/build-program.sh" "$build"
# The suite's conftest is loaded as a plugin: the measurement lives outside the suite.
exec "$repo/tests/e2e/run.sh" "$build" -p conftest "$here/measure_two_instances.py" -s
