#!/usr/bin/env bash
# The run command: builds the program for the bundled sample vault and starts it against
# that vault, served over HTTPS inside a private namespace (tests/e2e/sandbox; needs root).
#
# With DISPLAY set, the window appears on that display until you end the program (the
# tray icon sits on the sandbox's private session bus, so end it with Ctrl-C here).
# Without DISPLAY, it runs on the sandbox's Xvfb screen, waits for the vault page to load,
# saves a screenshot of the window to out/run/screenshot.png, and ends the program.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
build=out/run
shot=$repo/$build/screenshot.png

scripts/setup.sh run

echo "Building $build/lockvale-desktop (log: $build/build.log) ..."
mkdir -p "$build"
# Only the program: no unit tests (and so no test framework), and no debug information,
# which is much of what compiling it costs. Clang compiles it in less than half the time
# g++ takes, and it is the compiler the test command's program is built with.
if ! { cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
         -DLOCKVALE_VAULT_HOST=vault.lockvale.test -DLOCKVALE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target lockvale-desktop -j"${LV_BUILD_JOBS:-2}"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "run.sh: the build failed (log: $build/build.log)" >&2
  exit 1
fi
binary=$repo/$build/lockvale-desktop

if [[ -n "${DISPLAY:-}" ]]; then
  echo "Showing the sample vault (https://vault.lockvale.test/) on display $DISPLAY."
  echo "Closing the window hides it; press Ctrl-C here to end the program."
  exec tests/e2e/sandbox --display "$binary"
fi

rm -f "$shot"
tests/e2e/sandbox "$repo/scripts/lib/screenshot-run.sh" "$binary" "$shot"
echo "Screenshot of the window: $shot"
