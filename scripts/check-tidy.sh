#!/usr/bin/env bash
# Fails when clang-tidy (.clang-tidy at the root) finds anything in a tracked C++ source file.
# Usage: scripts/check-tidy.sh BUILD_DIR   (a configured build folder with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-tidy.sh BUILD_DIR}
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: no $build/compile_commands.json" >&2; exit 2; }

# Only files the build compiles (a source of a target that is not configured has no flags), and
# the batches of a unity build (CMAKE_UNITY_BUILD=ON), whose sources are read through them.
mapfile -t files < <(python3 - "$build/compile_commands.json" <<'EOF'
import json, os, re, subprocess, sys
compiled = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True, check=True)
for name in tracked.stdout.split():
    if os.path.realpath(name) in compiled:
        print(name)
for name in sorted(compiled):
    if re.search(r"/Unity/unity_[0-9]+_cxx\.cxx$", name):
        print(name)
EOF
)
echo "clang-tidy: ${#files[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export KESTRIM_TIDY_BUILD=$build
export KESTRIM_TIDY_HEADERS="^$(pwd)/(bench|bid_entry|bidder|common|credentials|fuzz|launcher|platform|sandbox|tests|wake_helper)/"
# A unity batch lives in the build folder, so the configuration is named; including .cpp files
# is what it is for.
tidy_one() {
  local extra=()
  case $1 in *.cxx) extra=(--checks=-bugprone-suspicious-include) ;; esac
  clang-tidy -p "$KESTRIM_TIDY_BUILD" --config-file=.clang-tidy "${extra[@]}" --quiet \
    --warnings-as-errors='*' --header-filter="$KESTRIM_TIDY_HEADERS" "$1"
}
export -f tidy_one
# One file per call, as many at once as there are cores; the findings of all go to one log.
if ! printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 1 bash -c 'tidy_one "$1"' _ >"$log" 2>&1; then
  grep -E 'error:|warning:' "$log" | sort -u | head -100
  echo "check-tidy: findings above (clang-tidy -p $build FILE to see one file's)" >&2
  exit 1
fi
echo "clang-tidy: clean"
