#!/usr/bin/env bash
# The test command: installs what is missing, builds once, and runs every test suite.
# One build tree, out/asan, serves them all: the program and the unit tests built with
# AddressSanitizer and UBSan, for the sample vault's host (vault.lockvale.test).
#   unit  - the GoogleTest unit tests, each program run whole, and the configure-time
#           checks of the build settings
#   e2e   - the real program on Xvfb against the sample vault, over WebDriver, with the
#           sanitizers watching it; LV_E2E_WORKERS (default 2) worlds at once
#   ...   - the suites listed in more_suites below
# Each suite writes a JUnit report; the last line printed is "N passed, N failed" over all
# of them. Exits non-zero if anything failed (a suite that fails to build counts as one
# failed test).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
jobs=${LV_BUILD_JOBS:-2}
reports=$repo/out/test-reports

# Further suites: one entry each, "NAME COMMAND [ARGS...]" (run from the repository root,
# word-split). The command finds in LV_JUNIT the path where it writes the JUnit XML report
# of its tests, and exits non-zero if any failed.
more_suites=(
  # Packages the program of out/asan rather than compiling it a second time: the checks
  # are of the packages' layout, metadata and start, which the build flavour leaves alone.
  "packaging env LOCKVALE_PKG_BUILD_DIR=out/asan tests/packaging/run.sh"
)

suite_names=()
suite_statuses=()

# Each stage's heading says when it began, counted from the start of the command.
note() { printf '\n==> %s (at %d:%02d)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

record() { # NAME STATUS
  suite_names+=("$1")
  suite_statuses+=("$2")
}

build() { # DIR CMAKE_ARGS... -- BUILD_ARGS...
  local dir=$1 configure=() build_args=()
  shift
  while [[ $# -gt 0 && "$1" != -- ]]; do configure+=("$1"); shift; done
  [[ $# -gt 0 ]] && shift
  build_args=("$@")
  cmake -S "$repo" -B "$dir" "${configure[@]}" >"$dir.configure.log" 2>&1 || {
    tail -n 40 "$dir.configure.log"; echo "configuring $dir failed"; return 1; }
  local status=0
  cmake --build "$dir" -j"$jobs" "${build_args[@]}" >"$dir.build.log" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    grep -E ' error: |\*\*\* |undefined reference|from [^ ]+\.cpp:[0-9]+' "$dir.build.log" | head -n 40
    echo "building $dir failed (log: $dir.build.log)"
  fi
  return "$status"
}

build_status=0
build_all() {
  note "build (out/asan, clang, ASan + UBSan)"
  # Clang: at -O0 with the sanitizers it compiles this tree in well under half the time
  # g++ takes.
  build out/asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLOCKVALE_SANITIZE=ON -DLOCKVALE_WERROR=ON -DLOCKVALE_VAULT_HOST=vault.lockvale.test -- || build_status=1
}

run_unit_suite() {
  note "unit tests (out/asan)"
  [[ $build_status -eq 0 ]] || return 1
  # The unit tests, each program run whole (CTest has one entry per program), and the
  # checks that configuring with a malformed build setting fails. Each program also
  # writes its cases to unit/PROGRAM.xml, which the summary counts in its entry's place.
  GTEST_OUTPUT=xml:$reports/unit/ ctest --test-dir out/asan -L "unit|configure" \
    --output-on-failure -j"$jobs" --output-junit "$reports/unit.xml"
}

run_e2e_suite() {
  note "end-to-end tests (out/asan)"
  [[ $build_status -eq 0 ]] || return 1
  LV_JUNIT=$reports/e2e.xml LV_E2E_WORKERS=${LV_E2E_WORKERS:-2} tests/e2e/run.sh out/asan
}

run_listed_suite() { # NAME COMMAND...
  local name=$1
  shift
  note "$name"
  LV_JUNIT=$reports/$name.xml "$@"
}

note "setup"
if ! scripts/setup.sh test; then
  echo "scripts/setup.sh test failed"
  echo "0 passed, 1 failed"
  exit 1
fi
rm -rf "$reports"
mkdir -p "$reports" out

build_all
run_unit_suite
record unit $?
run_e2e_suite
record e2e $?
for entry in "${more_suites[@]}"; do
  read -r -a words <<<"$entry"
  run_listed_suite "${words[@]}"
  record "${words[0]}" $?
done

note "summary"
summary_args=()
for i in "${!suite_names[@]}"; do
  summary_args+=("${suite_names[$i]}=${suite_statuses[$i]}")
done
/usr/bin/python3 "$repo/scripts/lib/junit_summary.py" "$reports" "${summary_args[@]}"
