#!/usr/bin/env bash
# The program against a bare WebKitGTK window, in the end-to-end test world
# (tests/e2e/sandbox; needs root for its namespaces), printed as one table:
#   bench/run.sh [BUILD_DIR] [--runs N] [--idle-tray-minutes M] [--bridge-calls N] [--trace]
# BUILD_DIR (default out/bench) is configured with the test vault host if it has no cache
# yet; the program and bench/bare-webview (in BUILD_DIR/bare-webview) are built there.
# Three sandboxes (four with --idle-tray-minutes) run one after the other:
#   loopback    startup, memory at load and 10 s later, refused navigation while the
#               launcher hangs 10 s;
#   held-100ms  startup with the server holding every new connection 100 ms before the
#               TLS handshake (a stand-in for a distant vault);
#   bridge      the program's memory before and after --bridge-calls (default 100,000)
#               bridge calls, round trips per channel (N runs) and opener/open's reply;
#   tray        only with --idle-tray-minutes M (off by default: a long run), one run of
#               bench/tray: PSS and private memory per process (UI, web, network) and by
#               kind at load, 10 s after load and each minute of M closed to the tray,
#               then the time from the tray's Show to the first frame on the screen and
#               the page's timer across the hidden time (printed after the table).
# Programs alternate within each phase; every figure is the median, min and max of N
# runs. --trace adds, in both startup phases, starts of both programs under
# bench/startup-trace, which timestamps their start-up steps. The raw figures stay in
# BUILD_DIR/bench-results/*.json.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)

build=$repo/out/bench runs=5 idle_minutes=0 trace=0 bridge_calls=100000
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --idle-tray-minutes) idle_minutes=$2; shift 2 ;;
    --bridge-calls) bridge_calls=$2; shift 2 ;;
    --trace) trace=1; shift ;;
    -*) echo "usage: bench/run.sh [BUILD_DIR] [--runs N] [--idle-tray-minutes M] [--bridge-calls N] [--trace]" >&2
        exit 2 ;;
    *) build=$(realpath -m "$1"); shift ;;
  esac
done
jobs=${LV_BUILD_JOBS:-2}

build_programs() {
  LV_BUILD_JOBS=$jobs "$here/build-program.sh" "$build"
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

run_bridge_phase() {
  timeout --kill-after=30 "${LV_BENCH_TIMEOUT:-1800}" \
    "$repo/tests/e2e/sandbox" --site "$site" --keep-logs "$results/bridge-logs" \
    /usr/bin/python3 "$here/bridge/measure.py" --binary "$build/lockvale-desktop" --runs "$runs" \
      --memory-calls "$bridge_calls" --out "$results/bridge.json" >"$results/bridge.txt"
}

run_tray_phase() {
  local tray_site
  tray_site=$(mktemp -d "${TMPDIR:-/tmp}/lockvale-bench-tray-site.XXXXXX")
  "$here/tray/make-site.sh" "$tray_site"
  timeout --kill-after=30 "$(( ${LV_BENCH_TIMEOUT:-1800} + ${idle_minutes%.*} * 60 ))" \
    "$repo/tests/e2e/sandbox" --site "$tray_site" --server-arg --log-times --keep-logs "$results/tray-logs" \
    /usr/bin/python3 "$here/tray/measure_tray.py" --program "$build/lockvale-desktop" \
      --minutes "$idle_minutes" --out "$results/tray.json" || { rm -rf "$tray_site"; return 1; }
  rm -rf "$tray_site"
}

run_phase loopback "" --memory --navigation
run_phase held-100ms --hold-handshake-ms=100
run_bridge_phase
if [[ $idle_minutes != 0 ]]; then run_tray_phase; fi
/usr/bin/python3 "$here/startup/report.py" "$results/loopback.json" "$results/held-100ms.json" \
  --bridge "$results/bridge.json"
if [[ -f "$results/tray.json" ]]; then
  echo
  /usr/bin/python3 "$here/tray/report_tray.py" "$results/tray.json"
fi
