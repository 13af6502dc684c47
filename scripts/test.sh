#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every check: the format check; an optimised build
# of the programs with warnings as errors and the package test; a build with AddressSanitizer
# and UndefinedBehaviorSanitizer (warnings as errors too) that runs every other test, window and
# end-to-end tests included (each on an X server of its own), with clang-tidy and a short run
# of every libFuzzer target alongside. Exits non-zero on any failure.
#
# Parts of it, for working on the code (see "Working on the code" in the README):
#   KESTRIM_TEST_ONLY=asan bash scripts/test.sh     only the sanitizer build and its tests
#   KESTRIM_TEST_ONLY=release bash scripts/test.sh  only the format check and the optimised build
#   KESTRIM_TEST_ONLY=fuzz bash scripts/test.sh     only the libFuzzer build and the short runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
export KESTRIM_TOOLS_DIR="$root/build-tools"
# ccache keys paths inside the tree relative to it, so a fresh clone in another folder compiles
# from the cache what an earlier one compiled (the sanitizer build also maps the tree's path out
# of its debug information: CMakePresets.json).
export CCACHE_BASEDIR="$root"
jobs=$(nproc)
only=${KESTRIM_TEST_ONLY:-all}
start=$SECONDS

# The builds are the presets in CMakePresets.json; each builds in build-<preset>.
configure_and_build() {
  local preset=$1
  cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"
}

# Many tests wait on sockets, child programs and X servers rather than compute, so two test
# slots a core keep the cores busy. A skipped test fails the run unless its reason is on the
# short list in tests/allowed_skips.txt: a missing tool or display must not pass as green.
run_tests() {
  local dir=$1; shift
  local status=0
  (cd "$dir" && ctest --output-on-failure -j "$((2 * jobs))" --timeout 300 \
    --output-junit "$root/$dir/ctest-results.xml" "$@") || status=$?
  python3 scripts/check_skips.py "$dir/ctest-results.xml" tests/allowed_skips.txt || status=1
  return "$status"
}

# Waits for a part that ran in the background, then prints its title and its output; returns
# its exit status.
collect() {
  local pid=$1 title=$2 log=$3 status=0
  wait "$pid" || status=$?
  echo "== $title =="
  cat "$log"
  rm -f "$log"
  return "$status"
}

# clang-tidy needs only the sanitizer build's compile commands, which its configure writes: it
# starts at once at the lowest priority and reads the sources in whatever CPU time the builds
# and the tests leave (link steps, tests that wait), rather than after them.
if [ "$only" = all ] || [ "$only" = asan ]; then
  cmake --preset asan
  tidy_log=$(mktemp)
  nice -n 19 bash scripts/check-tidy.sh build-asan >"$tidy_log" 2>&1 &
  tidy=$!
fi

# Every fuzz target built with libFuzzer (clang, the fuzz preset) and run for a short, fixed
# time, two at a time: 11 targets of 20 s take about two minutes, so a target that stops
# building or a property that fails breaks the run. In the whole run it goes beside the builds
# below their priority and above clang-tidy's; a target that gets less CPU time runs fewer
# inputs, not longer.
fuzz_seconds=${KESTRIM_FUZZ_SECONDS:-20}
if [ "$only" = all ]; then
  fuzz_log=$(mktemp)
  KESTRIM_FUZZ_JOBS=2 nice -n 15 bash fuzz/run.sh "$fuzz_seconds" >"$fuzz_log" 2>&1 &
  fuzz=$!
elif [ "$only" = fuzz ]; then
  echo "== libFuzzer targets, ${fuzz_seconds} s each =="
  KESTRIM_FUZZ_JOBS=2 bash fuzz/run.sh "$fuzz_seconds"
fi

# The optimised build (-O2 without debug information, as the package is built:
# tests/package/package_test.sh) and the package test.
release_build_and_test() {
  cmake --preset release && nice -n "${1:-0}" cmake --build --preset release -j "$jobs" &&
    run_tests build-release -L 'unit|package'
}

if [ "$only" = all ] || [ "$only" = release ]; then
  echo "== Formatting =="
  bash scripts/check-format.sh
  if [ "$only" = all ]; then
    # The sanitizer build and its tests are the longest chain, and the tests mostly wait
    # (sockets, child programs, auctions that end in real time): the optimised build runs
    # beside them below their priority and above clang-tidy's, and its output follows theirs.
    release_log=$(mktemp)
    release_build_and_test 10 >"$release_log" 2>&1 &
    release=$!
  else
    echo "== Optimised build of the programs (warnings as errors) and the package test =="
    release_build_and_test
  fi
fi

if [ "$only" = all ] || [ "$only" = asan ]; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and every test =="
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # A unity build (each target's sources compiled as one) shares the cost of the headers and of
  # the template code among them, in the compiler and in clang-tidy; the optimised build
  # compiles each source alone, so a source that leans on its batch's includes still fails there.
  tests_status=0
  if configure_and_build asan; then
    run_tests build-asan -LE package || tests_status=$?
  else
    tests_status=1
  fi
  release_status=0
  if [ -n "${release:-}" ]; then
    collect "$release" "Optimised build of the programs (warnings as errors) and the package test" \
      "$release_log" || release_status=$?
  fi
  tidy_status=0
  collect "$tidy" "clang-tidy" "$tidy_log" || tidy_status=$?
  fuzz_status=0
  if [ -n "${fuzz:-}" ]; then
    collect "$fuzz" "libFuzzer targets, ${fuzz_seconds} s each" "$fuzz_log" || fuzz_status=$?
  fi
  [ "$tests_status" -eq 0 ] && [ "$release_status" -eq 0 ] && [ "$tidy_status" -eq 0 ] &&
    [ "$fuzz_status" -eq 0 ] || exit 1
fi
echo "== All checks passed in $((SECONDS - start)) s =="
