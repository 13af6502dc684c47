#!/usr/bin/env bash
# Fails when clang-tidy (.clang-tidy at the root) finds anything in a C++ source the build
# compiles; scripts/check_tidy.py tells how, and how sources found clean are remembered.
# Usage: scripts/check-tidy.sh BUILD_DIR   (a configured build folder with compile_commands.json)
set -euo pipefail
exec python3 "$(dirname "$0")/check_tidy.py" "$@"
