#!/usr/bin/env bash
# Runs one test command on an X server of its own, so window tests can run side by side:
# starts Xvfb on the first free display number (-displayfd), runs the command with DISPLAY set
# to it, and ends the server when the command ends. Listing the tests needs no display.
# Without Xvfb the command runs as it is (it then skips itself when it finds no display).
set -uo pipefail

case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac
if ! command -v Xvfb >/dev/null; then
  exec "$@"
fi

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo_dir/display" \
  >"$fifo_dir/xvfb.log" 2>&1 &
server=$!
# The server writes its display number once it accepts connections; a server that cannot
# start closes the pipe without a number.
display=""
read -r -t 30 display <"$fifo_dir/display"
if [ -z "$display" ]; then
  echo "with_own_x_server: Xvfb did not start:" >&2
  cat "$fifo_dir/xvfb.log" >&2
  kill "$server" 2>/dev/null
  exit 1
fi

DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
