#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the suite twice (a normal Debug build with warnings
# as errors, and one with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
# GUI tests run under Xvfb. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
export KESTRIM_TOOLS_DIR="$root/build-tools"
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIM_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" --timeout 300)
}

if command -v clang-format >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
  echo "== Formatting =="
  bash scripts/check-format.sh
fi
echo "== Debug build and tests =="
run_suite build
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build-asan -DKESTRIM_SANITIZE=ON
