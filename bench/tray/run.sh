#!/usr/bin/env bash
# The program closed to the tray (see measure_tray.py): memory by process and kind at
# load, 10 s later and every minute in the tray; Show to the first frame drawn; the
# page's timer across the hidden time. Runs in the end-to-end test world; needs root.
#   bench/tray/run.sh [BUILD_DIR] [--minutes M] [--runs N] [--items N] [--env NAME=VALUE]...
# BUILD_DIR (default out/bench) is configured with the test vault host when it has no
# cache yet, as a release build. Prints the table; the raw figures stay in
# BUILD_DIR/bench-results/tray.json.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$repo/out/bench
extra=() items=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --items) items=$2; extra+=(--items "$2"); shift 2 ;;
    --minutes|--runs|--env) extra+=("$1" "$2"); shift 2 ;;
    -*) echo "usage: bench/tray/run.sh [BUILD_DIR] [--minutes M] [--runs N] [--items N] [--env NAME=VALUE]..." >&2; exit 2 ;;
    *) build=$(realpath -m "$1"); shift ;;
  esac
done

"$repo/bench/build-program.sh" "$build"

site=$(mktemp -d "${TMPDIR:-/tmp}/lockvale-bench-tray-site.XXXXXX")
trap 'rm -rf "$site"' EXIT
"$here/make-site.sh" "$site" "$items"
results=$build/bench-results
mkdir -p "$results"
out=${LV_TRAY_RESULT:-$results/tray.json}

timeout --kill-after=30 "${LV_BENCH_TIMEOUT:-3600}" \
  "$repo/tests/e2e/sandbox" --site "$site" --server-arg --log-times --keep-logs "$results/tray-logs" \
  /usr/bin/python3 "$here/measure_tray.py" --program "$build/lockvale-desktop" --out "$out" "${extra[@]}"
/usr/bin/python3 "$here/report_tray.py" "$out"
