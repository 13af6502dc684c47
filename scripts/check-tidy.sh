#!/usr/bin/env bash
# Fails when clang-tidy (.clang-tidy at the root) finds anything in a tracked C++ source file.
# Usage: scripts/check-tidy.sh BUILD_DIR   (a configured build folder with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-tidy.sh BUILD_DIR}
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: no $build/compile_commands.json" >&2; exit 2; }

# Only files the build compiles (a source of a target that is not configured has no flags).
mapfile -t files < <(python3 - "$build/compile_commands.json" <<'EOF'
import json, os, subprocess, sys
compiled = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True, check=True)
for name in tracked.stdout.split():
    if os.path.realpath(name) in compiled:
        print(name)
EOF
)
echo "clang-tidy: ${#files[@]} files"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One file per call, as many at once as there are cores; the findings of all go to one log.
if ! printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
      --header-filter="^$(pwd)/(bench|bid_entry|bidder|common|credentials|fuzz|launcher|platform|sandbox|tests|wake_helper)/" \
      >"$log" 2>&1; then
  grep -E 'error:|warning:' "$log" | sort -u | head -100
  echo "check-tidy: findings above (clang-tidy -p $build FILE to see one file's)" >&2
  exit 1
fi
echo "clang-tidy: clean"
