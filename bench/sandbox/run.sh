#!/usr/bin/env bash
# What the web process sandbox costs: startup (exec -> the vault page's load event) and
# the memory of the whole process tree (at load and 10 s later) of the program as built,
# against the same program built with -DLOCKVALE_WEB_SANDBOX=OFF, started in turn in
# the end-to-end test world (tests/e2e/sandbox; needs root for its namespaces):
#   bench/sandbox/run.sh [--runs N] [ON_BUILD_DIR [OFF_BUILD_DIR]]
# The build directories (default out/bench-sandbox-on and out/bench-sandbox-off) are
# configured as Release builds with the test vault host if they have no cache yet.
# Prints the table with "program" = sandbox on and "reference" = sandbox off; the raw
# figures stay in ON_BUILD_DIR/sandbox-results/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bench=$(cd "$here/.." && pwd)
repo=$(cd "$bench/.." && pwd)

runs=7 dirs=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    -*) echo "usage: bench/sandbox/run.sh [--runs N] [ON_BUILD_DIR [OFF_BUILD_DIR]]" >&2; exit 2 ;;
    *) dirs+=("$(realpath -m "$1")"); shift ;;
  esac
done
on=${dirs[0]:-$repo/out/bench-sandbox-on}
off=${dirs[1]:-$repo/out/bench-sandbox-off}
jobs=${LV_BUILD_JOBS:-2}

build_program() { # DIR SANDBOX(ON|OFF)
  local dir=$1 sandbox=$2
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S "$repo" -B "$dir" -DLOCKVALE_VAULT_HOST=vault.lockvale.test \
      -DCMAKE_BUILD_TYPE=Release -DLOCKVALE_TESTS=OFF >/dev/null
  fi
  # Set on every run: the two directories must differ in this one setting.
  cmake -S "$repo" -B "$dir" -DLOCKVALE_WEB_SANDBOX="$sandbox" >/dev/null
  cmake --build "$dir" --target lockvale-desktop -j"$jobs" >/dev/null
}

build_program "$on" ON
build_program "$off" OFF

# The sample vault with the startup benchmark's probe on the start page, which reports
# the load event to the server.
site=$(mktemp -d "${TMPDIR:-/tmp}/lockvale-bench-site.XXXXXX")
trap 'rm -rf "$site"' EXIT
cp -r "$repo/tests/e2e/sample-vault/." "$site/"
cp "$bench/startup/bench-probe.js" "$bench/startup/bench-after.html" "$site/vault/"
sed -i 's|<script src="page-life.js"></script>|&\n<script src="bench-probe.js"></script>|' "$site/vault/index.html"
grep -q bench-probe.js "$site/vault/index.html" || { echo "run.sh: could not add the probe to the page" >&2; exit 2; }
chmod -R a+rX "$site"

results=$on/sandbox-results
rm -rf "$results"
mkdir -p "$results"
timeout --kill-after=30 "${LV_BENCH_TIMEOUT:-1800}" \
  "$repo/tests/e2e/sandbox" --site "$site" --server-arg --log-times --keep-logs "$results/logs" \
  /usr/bin/python3 "$bench/startup/measure.py" --program "$on/lockvale-desktop" \
    --reference "$off/lockvale-desktop" --site-vault "$site/vault" \
    --phase sandbox-on-vs-off --runs "$runs" --memory --out "$results/sandbox.json"
echo "program = web sandbox on ($on), reference = web sandbox off ($off)"
/usr/bin/python3 "$bench/startup/report.py" "$results/sandbox.json"
