#!/usr/bin/env bash
# Builds, installs and packages Lockvale Desktop in its own build directory
# and checks the result, down to starting the program unpacked from the .deb
# against the sample vault (in tests/e2e/sandbox, so that check needs root and
# a tree built for vault.lockvale.test; a new build directory is). Prints one
# summary line and the lintian warnings; exits non-zero when any check fails.
#
#   tests/packaging/run.sh [pytest options]
#
# LOCKVALE_PKG_BUILD_DIR overrides the build directory (default build-pkg).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
export LOCKVALE_PKG_BUILD_DIR=$(realpath -m "${LOCKVALE_PKG_BUILD_DIR:-$repo/build-pkg}")
export PYTHONDONTWRITEBYTECODE=1

report=$(mktemp -d)
trap 'rm -rf "$report"' EXIT
# The test command collects every suite's JUnit report through LV_JUNIT.
junit=${LV_JUNIT:-$report/junit.xml}

/usr/bin/python3 -m pytest -p no:cacheprovider -q -rs --junitxml "$junit" "$here" "$@"
status=$?

if [[ -f "$LOCKVALE_PKG_BUILD_DIR/lintian.txt" ]]; then
  echo "lintian tags on the .deb:"
  sed 's/^/  /' "$LOCKVALE_PKG_BUILD_DIR/lintian.txt"
fi

if [[ -f "$junit" ]]; then
  /usr/bin/python3 - "$junit" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suite = root if root.tag == "testsuite" else root.find("testsuite")
total, failed, errors, skipped = (int(suite.get(k, 0)) for k in ("tests", "failures", "errors", "skipped"))
print(f"packaging: {total - failed - errors - skipped} passed, {failed + errors} failed, {skipped} skipped")
PY
else
  echo "packaging: 0 passed, 1 failed"
fi
# pytest exits 5 when it collected nothing: that is a failure here too.
exit $(( status == 0 ? 0 : 1 ))
