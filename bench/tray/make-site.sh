#!/usr/bin/env bash
# The sample vault with the benchmark's probes on its start page:
#   bench/tray/make-site.sh SITE_DIR [ITEMS]
# bench-probe.js reports the load event; tray-probe.js reports hiding and showing, and
# with ITEMS > 0 gives the page a vault of that many items after its load event.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
site=$1 items=${2:-0}
cp -r "$repo/tests/e2e/sample-vault/." "$site/"
cp "$here/../startup/bench-probe.js" "$here/../startup/bench-after.html" "$here/tray-probe.js" "$site/vault/"
sed -i 's|<script src="page-life.js"></script>|&\n<script src="bench-probe.js"></script>\n<script src="tray-probe.js"></script>|' \
  "$site/vault/index.html"
grep -q tray-probe.js "$site/vault/index.html" || { echo "make-site.sh: could not add the probes to the page" >&2; exit 2; }
if [[ $items -gt 0 ]]; then
  sed -i "s|<script src=\"tray-probe.js\"></script>|<script>window.lvBenchTrayItems = $items;</script>\n&|" "$site/vault/index.html"
fi
chmod -R a+rX "$site"
