#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Idempotent: when everything is present it installs nothing and prints nothing.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libicu-dev libpcre2-dev nlohmann-json3-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # run time: the indicator library is loaded with dlopen
  libayatana-appindicator3-1
  # run time: the engine confines its web processes with these
  bubblewrap xdg-dbus-proxy
  # end-to-end harness
  xvfb xauth webkit2gtk-driver python3 python3-selenium python3-pytest python3-pytest-timeout python3-gi
  python3-dbus python3-xlib gir1.2-glib-2.0 gir1.2-gtk-3.0 dbus dbus-x11 xdotool x11-utils imagemagick openssl
  openbox weston
  iproute2 util-linux procps ca-certificates
  # packaging checks
  desktop-file-utils appstream lintian rpm dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
run_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run_root apt-get update -qq
run_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
