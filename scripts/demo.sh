#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine, builds the suite, starts the practice auction
# site with its demo scenario on loopback, and opens KESTRIM MENU in a fresh working folder,
# pointed at the site. Close the menu (or the program it hands over to) and press Ctrl+C here
# to stop the site.
#
#   demo.sh          bids go through the classic pages
#   demo.sh --rest   bids go through the eBay REST API: the working folder gets the practice
#                    site's developer keyset connected (no developer account of your own needed)
set -euo pipefail
site_options=()
case "$#:${1:-}" in
  0:) ;;
  1:--rest) site_options+=(--rest) ;;
  *)
    echo "usage: bash scripts/demo.sh [--rest]" >&2
    exit 2
    ;;
esac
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
bin="$root/build-demo/bin"

# The site runs until this script is stopped: the programs hand over to one another, so it
# must outlive the launcher it starts.
"$bin/kestrim-sandbox" --workdir "$work" "${site_options[@]}" > "$work/sandbox.env" &
site=$!
trap 'kill "$site" 2>/dev/null; wait "$site" 2>/dev/null' EXIT INT TERM
for _ in $(seq 100); do
  grep -q "stop with Ctrl-C" "$work/sandbox.env" 2>/dev/null && break
  kill -0 "$site" 2>/dev/null || { echo "demo: the practice site did not start" >&2; exit 1; }
  sleep 0.1
done
# shellcheck disable=SC1091
source "$work/sandbox.env"
grep '^#' "$work/sandbox.env"
echo "demo: working folder $work"
(cd "$work" && "$bin/kestrim-menu" &)
echo "demo: KESTRIM MENU is open. Press Ctrl+C here to stop the practice site."
wait "$site"
