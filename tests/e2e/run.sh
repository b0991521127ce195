#!/usr/bin/env bash
# Runs the end-to-end suite against a build of the program, inside the sandbox:
#   tests/e2e/run.sh BUILD_DIR [PYTEST_ARGS...]
# PYTEST_ARGS name tests relative to tests/e2e (e.g. test_main_window.py -k title).
# BUILD_DIR holds lockvale-desktop built with -DLOCKVALE_VAULT_HOST=vault.lockvale.test.
# Writes a JUnit report to $LV_JUNIT (default BUILD_DIR/e2e-junit.xml); a failed test
# leaves a screenshot, and the sandbox's server/X/bus logs, in BUILD_DIR/e2e-artifacts.
# Exits non-zero if any test failed. LV_E2E_WORKERS=N (default 1) runs the tests on N
# workers at once, each in a world of its own (needs pytest-xdist).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

[[ $# -ge 1 ]] || { echo "usage: tests/e2e/run.sh BUILD_DIR [PYTEST_ARGS...]" >&2; exit 2; }
build=$(realpath "$1")
shift
binary=$build/lockvale-desktop
[[ -x "$binary" ]] || { echo "run.sh: no program at $binary" >&2; exit 2; }

artifacts=$build/e2e-artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
junit=${LV_JUNIT:-$build/e2e-junit.xml}

workers=${LV_E2E_WORKERS:-1}
common=(-c "$here/pytest.ini" --rootdir "$here" --junitxml="$junit")
status=0
# The outer timeout is a last resort; every test has its own (pytest.ini).
if [[ $workers -gt 1 ]]; then
  # pytest-xdist: each worker in a world of its own (sandboxed-python), the tests dealt out
  # in turn. A program shared by a class starts on each worker that gets one of its tests.
  timeout --kill-after=30 "${LV_E2E_TIMEOUT:-3000}" \
    env -C "$here" LOCKVALE_BINARY="$binary" LV_E2E_ARTIFACTS="$artifacts" \
    /usr/bin/python3 -m pytest "${common[@]}" -p xdist --dist load \
      --tx "$workers*popen//python=$here/sandboxed-python" "$@" || status=$?
else
  timeout --kill-after=30 "${LV_E2E_TIMEOUT:-3000}" \
    "$here/sandbox" --keep-logs "$artifacts/sandbox-logs" \
    env -C "$here" LOCKVALE_BINARY="$binary" \
        LV_E2E_ARTIFACTS="$artifacts" \
    /usr/bin/python3 -m pytest "${common[@]}" "$@" || status=$?
fi
exit "$status"
