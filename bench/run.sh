#!/usr/bin/env bash
# Startup and memory of the program against a bare WebKitGTK window, in the end-to-end
# test world (tests/e2e/sandbox; needs root for its namespaces):
#   bench/run.sh [BUILD_DIR] [--runs N] [--idle-tray-minutes M] [--trace]
# BUILD_DIR (default out/bench) is configured with the test vault host if it has no cache
# yet; the program and bench/bare-webview (in BUILD_DIR/bare-webview) are built there.
# Two sandboxes run one after the other: plain loopback (startup, memory, refused
# navigation) and one whose server holds every new connection 100 ms before the TLS
# handshake (startup). --idle-tray-minutes adds the program's memory after that long
# closed to the tray (off by default: it is a long run). --trace adds, in both phases,
# starts of both programs under bench/startup-trace, which timestamps their start-up
# steps. Prints the table; the raw
# figures stay in BUILD_DIR/bench-results/*.json.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)

build=$repo/out/bench runs=5 idle_minutes=0 trace=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --idle-tray-minutes) idle_minutes=$2; shift 2 ;;
    --trace) trace=1; shift ;;
    -*) echo "usage: bench/run.sh [BUILD_DIR] [--runs N] [--idle-tray-minutes M] [--trace]" >&2; exit 2 ;;
    *) build=$(realpath -m "$1"); shift ;;
  esac
done
jobs=${LV_BUILD_JOBS:-2}

build_programs() {
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$repo" -B "$build" -DLOCKVALE_VAULT_HOST=vault.lockvale.test \
      -DCMAKE_BUILD_TYPE=Release -DLOCKVALE_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target lockvale-desktop -j"$jobs" >/dev/null
  cmake -S "$here/bare-webview" -B "$build/bare-webview" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build/bare-webview" -j"$jobs" >/dev/null
  if [[ $trace -eq 1 ]]; then
    cmake -S "$here/startup-trace" -B "$build/startup-trace" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/startup-trace" -j"$jobs" >/dev/null
  fi
}

# The sample vault, with the probe script added to the vault's start page.
make_site() {
  local site=$1
  cp -r "$repo/tests/e2e/sample-vault/." "$site/"
  cp "$here/startup/bench-probe.js" "$here/startup/bench-after.html" "$site/vault/"
  sed -i 's|<script src="page-life.js"></script>|&\n<script src="bench-probe.js"></script>|' "$site/vault/index.html"
  grep -q bench-probe.js "$site/vault/index.html" || { echo "run.sh: could not add the probe to the page" >&2; exit 2; }
}

run_phase() { # NAME EXTRA_SERVER_ARG MEASURE_OPTIONS...
  local name=$1 server_arg=$2
  shift 2
  local sandbox_args=(--site "$site" --server-arg --log-times --keep-logs "$results/$name-logs")
  local trace_args=()
  [[ $trace -eq 1 ]] && trace_args=(--trace "$build/startup-trace/libstartup-trace.so")
  [[ -n "$server_arg" ]] && sandbox_args+=(--server-arg "$server_arg")
  timeout --kill-after=30 "${LV_BENCH_TIMEOUT:-1800}" \
    "$repo/tests/e2e/sandbox" "${sandbox_args[@]}" \
    /usr/bin/python3 "$here/startup/measure.py" --program "$build/lockvale-desktop" \
      --reference "$build/bare-webview/bare-webview" --site-vault "$site/vault" \
      --phase "$name" --runs "$runs" --out "$results/$name.json" "${trace_args[@]}" "$@"
}

build_programs
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
site=$(mktemp -d "${TMPDIR:-/tmp}/lockvale-bench-site.XXXXXX")
trap 'rm -rf "$site"' EXIT
make_site "$site"
chmod -R a+rX "$site"

run_phase loopback "" --memory --navigation --idle-tray-minutes "$idle_minutes"
run_phase held-100ms --hold-handshake-ms=100
/usr/bin/python3 "$here/startup/report.py" "$results/loopback.json" "$results/held-100ms.json"
