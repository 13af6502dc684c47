#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a set time:
#   bash fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]      (default 60 seconds, every target)
# KESTRIM_FUZZ_JOBS targets run at the same time (default 1: the machine's cores are shared).
# New inputs go to build-fuzz/fuzz-corpus/<target> (the seeds in fuzz/corpus stay as they
# are); a crash, hang or failed property leaves its input in build-fuzz/fuzz-findings/<target>.
# Each target is built on its own, so one that does not build is reported and the others
# still run. Prints executions and findings per target; exits non-zero when any target did
# not build, found something or ended otherwise than at its time limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(bid_list_line bid_list_file credential_file answer_pieces bid_form_values item_page
           max_bid sntp_packet sandbox_query sandbox_scenario rest_answers)
fi
jobs=${KESTRIM_FUZZ_JOBS:-1}
build="$root/build-fuzz"
findings_root="$build/fuzz-findings"

(cd "$root" && cmake --preset fuzz >/dev/null)
mkdir -p "$findings_root"
built=()
declare -A outcome=()
status=0
for target in "${targets[@]}"; do
  log="$findings_root/$target.build.log"
  if (cd "$root" && cmake --build --preset fuzz -j "$(nproc)" --target "fuzz_$target") \
    >"$log" 2>&1; then
    built+=("$target")
  else
    outcome[$target]="$(printf '%-18s does not build: %s' "$target" "$log")"
    status=1
    grep -m 5 -E 'error|undefined reference' "$log" || true
  fi
done

# The file targets write bid.txt and wor.txt in a scratch folder; on tmpfs the writes' syncs
# cost nothing, so the run spends its time on the parsers.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# One target's run; its exit status is libFuzzer's.
fuzz_one() {
  local target=$1
  local corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus" "$findings_root/$target"
  # -timeout marks an input taking over 10 s as a hang; -rss_limit_mb one that needs over 2 GB.
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings_root/$target/" \
    "$corpus" "$root/fuzz/corpus/$target" >"$findings_root/$target.log" 2>&1
}

declare -A running=()  # process id -> target
report() {
  local target=$1 rc=$2
  local log="$findings_root/$target.log"
  local runs found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$findings_root/$target" -maxdepth 1 -type f \( -name 'crash-*' \
    -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  outcome[$target]="$(printf '%-18s %12s executions  %3d findings  exit %d' "$target" \
    "${runs:-?}" "$found" "$rc")"
  echo "== $target: exit $rc"
  ((rc == 0 && found == 0)) || status=1
  if ((rc != 0)); then
    grep -m 5 -E 'ERROR:|property does not hold|runtime error' "$log" || true
    echo "   log: $log"
  fi
}
wait_for_one() {
  local pid rc=0
  wait -n -p pid "${!running[@]}" || rc=$?
  report "${running[$pid]}" "$rc"
  unset "running[$pid]"
}
for target in "${built[@]}"; do
  while ((${#running[@]} >= jobs)); do wait_for_one; done
  echo "== $target: ${seconds}s"
  fuzz_one "$target" &
  running[$!]=$target
done
while ((${#running[@]} > 0)); do wait_for_one; done

echo
echo "== Summary (${seconds}s per target, $jobs at a time)"
for target in "${targets[@]}"; do echo "${outcome[$target]}"; done
exit "$status"
