#!/usr/bin/env bash
# Builds the program for the benchmarks:
#   bench/build-program.sh BUILD_DIR
# A BUILD_DIR without a cache is configured first, as a release build for the test world's
# vault host and without the unit tests. LV_BUILD_JOBS sets the parallel jobs (default 2).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?usage: bench/build-program.sh BUILD_DIR}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" -DLOCKVALE_VAULT_HOST=vault.lockvale.test \
    -DCMAKE_BUILD_TYPE=Release -DLOCKVALE_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target lockvale-desktop -j"${LV_BUILD_JOBS:-2}" >/dev/null
