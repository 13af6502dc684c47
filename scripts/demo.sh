#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine, builds the suite, starts the practice auction
# site with its demo scenario on loopback, and opens KESTRIM MENU in a fresh working folder,
# pointed at the site. Close the menu (or the program it hands over to) and press Ctrl+C here
# to stop the site.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIM_BUILD_TESTS=OFF
cmake --build build-demo -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: there is no display to open the windows on." >&2
  echo "demo: run it on a desktop, or under Xvfb and look at the screen with a VNC viewer or" >&2
  echo "demo: a screenshot:  xvfb-run -a -s '-screen 0 1280x1024x24' bash scripts/demo.sh" >&2
  exit 1
fi

work="$root/demo/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$work"
echo "demo: working folder $work"
exec "$root/build-demo/bin/kestrim-sandbox" --workdir "$work" -- "$root/build-demo/bin/kestrim-menu"
