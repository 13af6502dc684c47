#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each in turn for a set time:
#   bash fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]      (default 60 seconds, every target)
# New inputs go to build-fuzz/fuzz-corpus/<target> (the seeds in fuzz/corpus stay as they
# are); a crash, hang or failed property leaves its input in build-fuzz/fuzz-findings/<target>.
# Prints executions and findings per target; exits non-zero when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(bid_list_line bid_list_file credential_file answer_pieces bid_form_values item_page
           max_bid sntp_packet sandbox_query sandbox_scenario)
fi
build="$root/build-fuzz"

(cd "$root" && cmake --preset fuzz >/dev/null &&
  cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}")

# The file targets write bid.txt and wor.txt in a scratch folder; on tmpfs the writes' syncs
# cost nothing, so the run spends its time on the parsers.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
summary=()
status=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz-findings/$target.log"
  echo "== $target: ${seconds}s"
  # One job at a time: the machine's cores are shared. -timeout marks an input taking over
  # 10 s as a hang; -rss_limit_mb an input that needs over 2 GB.
  set +e
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  ((rc == 0)) || status=1
  summary+=("$(printf '%-18s %12s executions  %3d findings  exit %d' "$target" "${runs:-?}" "$found" "$rc")")
  if ((rc != 0)); then
    grep -m 5 -E 'ERROR:|property does not hold|runtime error' "$log" || true
    echo "   log: $log"
  fi
done
echo
echo "== Summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit "$status"
