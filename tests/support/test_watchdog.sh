#!/usr/bin/env bash
# Runs one test command and, when it outlives LIMIT seconds, writes a backtrace of every thread of
# every process it started (gdb in batch mode) to standard error before ending them, so that a
# hang names its place in the test's output. CTest's own time-out kills without a word, so LIMIT
# is set a little below the test's TIMEOUT (tests/CMakeLists.txt), leaving time for gdb.
#
#   test_watchdog.sh LIMIT COMMAND [ARG...]
#
# Exits with the command's status, or 124 after a hang. Listing the tests runs the command as it
# is. gdb attaches to processes that are not its ancestors' children, which needs root or
# kernel.yama.ptrace_scope=0; without either, the process list is written and gdb says why.
set -uo pipefail

limit=$1
shift
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac

# The command's whole process tree, the command first: every process whose chain of parents
# leads to it.
descendants_of() {
  local root=$1 pid ppid
  declare -A parent=()
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}
    pid=${pid%/stat}
    # Field 4 is the parent; the name (field 2) may hold blanks, so read after its ')'.
    ppid=$(sed -E 's/^.*\) [A-Za-z] ([0-9]+) .*$/\1/' "$stat" 2>/dev/null) || continue
    parent[$pid]=$ppid
  done
  local -a found=("$root") queue=("$root")
  while ((${#queue[@]})); do
    local current=${queue[0]}
    queue=("${queue[@]:1}")
    for pid in "${!parent[@]}"; do
      if [ "${parent[$pid]}" = "$current" ]; then
        found+=("$pid")
        queue+=("$pid")
      fi
    done
  done
  printf '%s\n' "${found[@]}"
}

dump_and_end() {
  local -a tree
  mapfile -t tree < <(descendants_of "$child")
  {
    echo "== test_watchdog: still running after ${limit} s: $*"
    echo "== processes:"
    for pid in "${tree[@]}"; do
      ps -o pid=,ppid=,stat=,etime=,args= -p "$pid" 2>/dev/null
    done
    for pid in "${tree[@]}"; do
      local exe
      exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
      # Shells and the X server say nothing about where a test hangs.
      case "$(basename "$exe")" in bash | sh | dash | Xvfb) continue ;; esac
      echo "== backtraces of process $pid ($exe):"
      timeout 30 gdb -p "$pid" -batch -nx -q -ex "set pagination off" -ex "info threads" \
        -ex "thread apply all bt" </dev/null 2>&1 | grep -v -E '^\[New LWP|^Reading symbols'
    done
    echo "== test_watchdog: ending the test"
  } >&2
  for pid in "${tree[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait "$child" 2>/dev/null
  exit 124
}

"$@" &
child=$!
# The timer is a child of its own; it is ended with the command. USR1 cuts the wait short.
(
  sleep "$limit" &
  wait $!
  kill -USR1 $$ 2>/dev/null
) &
timer=$!
hung=0
trap 'hung=1' USR1
status=0
wait "$child" || status=$?
if ((hung)); then
  dump_and_end "$@"
fi
pkill -P "$timer" 2>/dev/null
kill "$timer" 2>/dev/null
wait "$timer" 2>/dev/null
exit "$status"
