#!/usr/bin/env bash
# Runs the end-to-end suite against a build of the program, inside the sandbox:
#   tests/e2e/run.sh BUILD_DIR [PYTEST_ARGS...]
# PYTEST_ARGS name tests relative to tests/e2e (e.g. test_main_window.py -k title).
# BUILD_DIR holds lockvale-desktop built with -DLOCKVALE_VAULT_HOST=vault.lockvale.test.
# A second build whose vault host is invalid ("bad host") is made next to it, in
# BUILD_DIR-badhost, for the start-up failure test (only the program target, unoptimised:
# it only has to start and stop).
# Writes a JUnit report to $LV_JUNIT (default BUILD_DIR/e2e-junit.xml); a failed test
# leaves a screenshot, and the sandbox's server/X/bus logs, in BUILD_DIR/e2e-artifacts.
# Exits non-zero if any test failed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

[[ $# -ge 1 ]] || { echo "usage: tests/e2e/run.sh BUILD_DIR [PYTEST_ARGS...]" >&2; exit 2; }
build=$(realpath "$1")
shift
binary=$build/lockvale-desktop
[[ -x "$binary" ]] || { echo "run.sh: no program at $binary" >&2; exit 2; }

build_bad_host_program() {
  local dir=${LOCKVALE_BAD_HOST_BUILD:-$build-badhost}
  local log=$dir.log
  mkdir -p "$dir"
  if ! { cmake -S "$repo" -B "$dir" -DLOCKVALE_VAULT_HOST="bad host" \
           -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 &&
         cmake --build "$dir" --target lockvale-desktop -j"${LV_BUILD_JOBS:-2}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "run.sh: building the bad-host program failed (log: $log)" >&2
    exit 2
  fi
  bad_host_binary=$dir/lockvale-desktop
}

# Only the main window tests use the bad-host program; a run that names other test files
# does without it.
needs_bad_host_program() {
  local arg named_files=0
  for arg in "$@"; do
    case "$arg" in
      test_main_window.py | test_main_window.py::* | */test_main_window.py | */test_main_window.py::*) return 0 ;;
      *.py | *.py::*) named_files=1 ;;
    esac
  done
  [[ $named_files -eq 0 ]]
}

bad_host_binary=""
if needs_bad_host_program "$@"; then build_bad_host_program; fi

artifacts=$build/e2e-artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"
junit=${LV_JUNIT:-$build/e2e-junit.xml}

status=0
# The outer timeout is a last resort; every test has its own (pytest.ini).
timeout --kill-after=30 "${LV_E2E_TIMEOUT:-3000}" \
  "$here/sandbox" --keep-logs "$artifacts/sandbox-logs" \
  env -C "$here" LOCKVALE_BINARY="$binary" LOCKVALE_BAD_HOST_BINARY="$bad_host_binary" \
      LV_E2E_ARTIFACTS="$artifacts" \
  /usr/bin/python3 -m pytest -c "$here/pytest.ini" --rootdir "$here" \
      --junitxml="$junit" "$@" || status=$?
exit "$status"
