#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the demo and CI need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format clang-tidy
  libwxgtk3.2-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates
  libcpp-httplib-dev nlohmann-json3-dev libsystemd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick librsvg2-bin
  dpkg-dev fakeroot lintian desktop-file-utils appstream libcap2-bin
  dbus python3-dbusmock libsecret-1-dev gnome-keyring
  systemd man-db dbus-user-session util-linux iproute2 systemd-container
  clang libclang-rt-14-dev lld
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# chrony serves as the reference SNTP peer in the tests. Installing it would replace the
# machine's own time service, so its binary is only unpacked into the build tree.
chrony_dir="${KESTRIM_TOOLS_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build-tools}/chrony"
if [ ! -x "$chrony_dir/usr/sbin/chronyd" ]; then
  mkdir -p "$chrony_dir"
  tmp=$(mktemp -d)
  if (cd "$tmp" && apt-get download chrony >/dev/null 2>&1); then
    dpkg -x "$tmp"/chrony_*.deb "$chrony_dir"
  else
    echo "setup: could not download chrony; the SNTP peer test will be skipped" >&2
  fi
  rm -rf "$tmp"
fi
