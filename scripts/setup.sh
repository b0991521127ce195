#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of two purposes:
#   scripts/setup.sh [run]   building the program and running it against the sample vault
#                            (what scripts/run.sh needs; the default)
#   scripts/setup.sh test    that, and every test suite, benchmark and fuzz target
#                            (what scripts/test.sh needs)
# Idempotent: when everything is present it installs nothing and prints nothing.
set -euo pipefail

run_packages=(
  # build (the unit tests are not built for running, so no test framework); clang
  # compiles the program in less than half the time g++ takes
  build-essential clang cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libicu-dev libpcre2-dev nlohmann-json3-dev zlib1g-dev
  # run time: the indicator library is loaded with dlopen
  libayatana-appindicator3-1
  # run time: the engine confines its web processes with these
  bubblewrap xdg-dbus-proxy
  # the sample vault's world (tests/e2e/sandbox): namespaces, the HTTPS server and its
  # throwaway certificates, a screen and a session bus
  util-linux iproute2 python3 openssl ca-certificates xvfb dbus
  # the window screenshot without a display (scripts/lib): finding the window, and
  # reading it through GDK (gir1.2-gtk-3.0 comes with libgtk-3-dev)
  xdotool python3-gi gir1.2-gtk-3.0
)

test_packages=(
  # unit tests, sanitizers, fuzz targets, benchmarks
  libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the unit stage checks that every C++ file is in the house style
  clang-format
  # end-to-end harness
  xauth webkit2gtk-driver python3-selenium python3-pytest python3-pytest-timeout python3-pytest-xdist
  python3-dbus python3-xlib gir1.2-glib-2.0 dbus-x11 x11-utils imagemagick
  openbox weston procps
  # the clipboard as other programs see it: what it offers, and another client's copy,
  # on X11 and on Wayland
  xclip wl-clipboard
  # the window's own widgets as a screen reader sees them (the save outcome bar, the
  # context menu's items): the accessibility bus and its Python bindings
  at-spi2-core gir1.2-atspi-2.0
  # packaging checks
  desktop-file-utils appstream lintian rpm dpkg-dev file
)

case "${1:-run}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [run|test]" >&2; exit 2 ;;
esac

# One query for all of them: it lists those dpkg knows, with their state.
declare -A state
while read -r name status; do
  [[ -n "$name" ]] && state[$name]=$status
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ "${state[$p]:-}" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
run_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run_root apt-get update -qq
run_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
