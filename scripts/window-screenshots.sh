#!/usr/bin/env bash
# Photographs each window of the suite showing the longest text its status line can get (the
# window-text GUI test, under an Xvfb server of its own), for a look by eye. The pictures go
# to OUT_DIR, outside the tree.
#
#   bash scripts/window-screenshots.sh [BUILD_DIR [OUT_DIR]]
#     BUILD_DIR  a configured build folder (default build-asan); its gui_window_texts target
#                is built first
#     OUT_DIR    default /tmp/kestrim-window-screenshots
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build-asan}
out=${2:-/tmp/kestrim-window-screenshots}
command -v Xvfb >/dev/null || { echo "window-screenshots: Xvfb is needed" >&2; exit 1; }

nice cmake --build "$build" -j4 --target gui_window_texts
# The sanitizer build reports leaks as the test runs do.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
shots="$build/tests/gui/screenshots"
rm -f "$shots"/*_longest_status.png
bash tests/support/with_own_x_server.sh "$build/bin/gui_window_texts" \
  --gtest_filter='*every_text_is_shown_whole*'
mkdir -p "$out"
cp "$shots"/*_longest_status.png "$out"/
ls -1 "$out"/*_longest_status.png
