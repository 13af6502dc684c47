#!/usr/bin/env bash
# The bidder as the systemd user service a user gets: the package's unit, installed for an
# ordinary user and started by a real user manager (user_manager.sh), against the practice
# site, in a network namespace of its own (nothing can leave loopback). It checks:
#   1. start: the unit runs, its lines reach the journal with their priorities, a bid leaves at
#      its planned instant, and a second bidder started in the folder names the unit holding it;
#   2. `kill -9` of the bidder 25 s before a bid: the unit brings it back within 3 s and the
#      bid still leaves within 5 ms of its planned instant (the restart delay and the bid's
#      error are printed);
#   3. `systemctl --user stop` before a bid: exit status 0, no bid request, bid.txt byte for byte;
#   4. a start that fails every time is tried again 2 s later until the start limit stops it,
#      the unit then failed and started no more;
#   5. the same unit starts in a container (systemd-nspawn on an overlay of this machine's root).
#
#   user_service_test.sh BIDDER BIDS SANDBOX UNIT
# BIDDER, BIDS, SANDBOX: the built kestrim-bidder, kestrim-bids and kestrim-sandbox; UNIT: the
# configured kestrim-bidder.service of the build (the package's file). Exit 77 (skipped) when not
# run as root: only root can start a manager for another user.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "needs root to start a user manager for another user"
  exit 77
fi
# A network namespace with loopback only, for the site, the manager and the service alike.
if [ -z "${KESTRIM_SERVICE_TEST_NETNS:-}" ]; then
  exec unshare --net -- env KESTRIM_SERVICE_TEST_NETNS=1 bash "$0" "$@"
fi
ip link set lo up
# One run at a time on a machine: the user, its manager and the installed folder have fixed
# names (two test runs side by side would share them). The lock lies where only root writes.
exec 9>>/var/lib/kestrim-service-test.lock
flock -w 280 9 || { echo "FAIL: another run of this test holds the machine" >&2; exit 1; }

bidder=$1 bids=$2 sandbox=$3 unit=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/service/user_manager.sh
source "$here/user_manager.sh"

user=kestrimsvc
step() { printf '\n== %s (%ds)\n' "$1" "$SECONDS"; }
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${manager_state:-}" ]; then
    echo "--- the user's journal:" >&2
    manager_run journalctl --user --no-pager -n 40 >&2 || true
  fi
  exit 1
}

scratch=$(mktemp -d /tmp/kestrim-service-test-XXXXXX)
site_pid=
created_user=
cleanup() {
  manager_stop || true
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null && wait "$site_pid" 2>/dev/null
  [ -n "$created_user" ] && userdel -r "$user" 2>/dev/null
  rm -rf "$scratch" "${installed:-}"
}
trap cleanup EXIT

if ! id "$user" >/dev/null 2>&1; then
  useradd -m -s /bin/bash "$user"
  created_user=1
fi
home=$(getent passwd "$user" | cut -d: -f6)
as_user() { setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups "$@"; }
rm -rf "$home/.local/share/kestrim" "$home/.config/systemd"
# The practice site's folder and the built bidder lie outside the user's home, which the unit
# shows empty but for the data folder (its private /tmp would hide them there too).
installed=/var/lib/kestrim-service-test
rm -rf "$installed"
mkdir -p -m 0755 "$installed"
practice=$installed/practice

# --- The practice site, three auctions a bid apart ------------------------------------------
# Each bid leaves lead time + 2 s before its end. First: at about 20 s; second: 30 s later, with
# the kill 25 s before it; third: far enough off that the stop comes before it.
step "the practice site"
lead=5
mkdir -m 0755 "$practice"
cat >"$practice/scenario.json" <<'EOF'
{"accounts": [{"user": "service-buyer", "password": "service-pass"}],
 "auctions": [
  {"item": "1000000201", "title": "Brass ship lantern", "end": "+27", "price": "10.00", "increment": "0.50"},
  {"item": "1000000202", "title": "Oak writing slope", "end": "+57", "price": "12.00", "increment": "0.50"},
  {"item": "1000000203", "title": "Tin wind-up robot", "end": "+150", "price": "8.00", "increment": "0.50"}]}
EOF
chown -R "$user:" "$practice"
# In a session of its own: its end signals its process group, which must not be this script.
setsid setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups env -i HOME="$home" PATH=/usr/bin:/bin "$sandbox" --scenario "$practice/scenario.json" \
  --workdir "$practice" >"$scratch/site.env" 2>"$scratch/site.err" &
site_pid=$!
for _ in $(seq 100); do grep -q KESTRIM_CONNECT_TO "$scratch/site.env" && break; sleep 0.1; done
grep -q KESTRIM_CONNECT_TO "$scratch/site.env" || fail "the site did not start: $(cat "$scratch/site.err")"
# "export NAME='value'" lines; the same variables for kestrim-bids and for the unit's drop-in.
mapfile -t variables < <(sed -n "s/^export \([A-Z_]*\)='\(.*\)'$/\1=\2/p" "$scratch/site.env")
((${#variables[@]} > 5)) || fail "no variables from the site: $(cat "$scratch/site.env")"
bids_as_user() {
  as_user env -i HOME="$home" PATH=/usr/bin:/bin "${variables[@]}" "$bids" --data-folder=user "$@"
}
printf 'service-buyer\nservice-pass\n' | bids_as_user sign-in
bids_as_user add 1000000201 25.50 --lead "$lead" >/dev/null
bids_as_user add 1000000202 30.00 >/dev/null
bids_as_user add 1000000203 20.00 >/dev/null
bids_as_user list

# --- The unit, installed for the user -------------------------------------------------------
# The package's unit, with the built bidders (copied beside the site) in the place of
# /usr/bin/kestrim-bidder, and a drop-in that points it at the practice site. A sanitizer build cannot check for leaks under
# the unit's system call filter (LeakSanitizer stops the process with ptrace).
step "install the unit for $user"
mkdir -p "$home/.config/systemd/user/kestrim-bidder.service.d"
# kestrim-bidder --headless hands over to kestrim-bidder-headless, found beside it.
cp "$bidder" "$(dirname "$bidder")/kestrim-bidder-headless" "$installed/"
sed "s#^ExecStart=[^ ]*kestrim-bidder #ExecStart=$installed/kestrim-bidder #" \
  "$unit" >"$home/.config/systemd/user/kestrim-bidder.service"
grep -q "^ExecStart=$installed/kestrim-bidder --headless --data-folder=user$" \
  "$home/.config/systemd/user/kestrim-bidder.service" || fail "unexpected ExecStart in $unit"
{
  echo "[Service]"
  for variable in "${variables[@]}"; do echo "Environment=\"$variable\""; done
  echo "Environment=ASAN_OPTIONS=detect_leaks=0"
} >"$home/.config/systemd/user/kestrim-bidder.service.d/practice.conf"
chown -R "$user:" "$home/.local" "$home/.config"

step "the user manager"
manager_start "$user" "$scratch/manager"
ctl() { manager_run systemctl --user "$@"; }
show() { ctl show -p "$1" --value kestrim-bidder.service; }
monotonic_us() { python3 -c 'import time; print(time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000)'; }
# Waits up to $2 s for `show $1` to read $3.
wait_for() {
  local until=$((SECONDS + $2))
  while [ "$(show "$1")" != "$3" ]; do
    ((SECONDS < until)) || fail "$1 is $(show "$1"), not $3, after $2 s"
    sleep 0.02
  done
}
# Waits up to $2 s for history.txt to hold an attempt line for item $1.
wait_for_attempt() {
  local until=$((SECONDS + $2))
  until grep -q "^item=$1	planned=" "$home/.local/share/kestrim/history.txt" 2>/dev/null; do
    ((SECONDS < until)) || fail "no bid on item $1 within $2 s"
    sleep 0.2
  done
}
# The first request's sending less the planned instant of the attempt on item $1, in ms.
bid_error_ms() {
  python3 - "$home/.local/share/kestrim/history.txt" "$1" <<'EOF'
import sys, datetime
for line in open(sys.argv[1], encoding="utf-8"):
    fields = dict(f.split("=", 1) for f in line.rstrip("\n").split("\t") if "=" in f)
    if fields.get("item") == sys.argv[2] and "planned" in fields:
        at = lambda text: datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S.%f")
        print(round((at(fields["A.sent"]) - at(fields["planned"])).total_seconds() * 1000))
EOF
}
within_ms() { awk -v e="$1" -v limit="$2" 'BEGIN { exit !(e != "" && e >= -limit && e <= limit) }'; }

# --- 1. Start -------------------------------------------------------------------------------
step "1. start: journal lines, a bid at its planned instant, a second bidder refused"
ctl start kestrim-bidder.service
[ "$(show ActiveState)" = active ] || fail "the unit is $(show ActiveState)"
first_pid=$(show MainPID)
echo "kestrim-bidder.service active, process $first_pid"

second=$(manager_run "$installed/kestrim-bidder" --headless --data-folder=user \
  2>&1) && fail "a second bidder ran beside the service" || second_status=$?
echo "$second"
[ "$second_status" -eq 3 ] || fail "the second bidder ended with $second_status, not 3"
[[ $second == *"KESTRIM BIDDER IS ALREADY RUNNING IN THIS FOLDER"* ]] || fail "no refusal"
[[ $second == *"(process $first_pid) of the systemd user unit kestrim-bidder.service"* ]] ||
  fail "the second bidder does not name the unit that holds the folder"

wait_for_attempt 1000000201 40
first_error=$(bid_error_ms 1000000201)
echo "bid on item 1000000201: ${first_error} ms after its planned instant"
within_ms "$first_error" 5 || fail "the first bid left ${first_error} ms from its planned instant"

# Every line of the unit with its priority, as `journalctl --user` shows them to the user.
journal() {
  manager_run journalctl --user -u kestrim-bidder.service -o json --no-pager |
    python3 -c 'import sys, json
for line in sys.stdin:
    entry = json.loads(line)
    if "SYSLOG_IDENTIFIER" in entry and entry.get("_COMM", "").startswith("kestrim"):
        print(entry.get("PRIORITY"), entry.get("MESSAGE"))'
}
# Each line: the priority, then the message with its site-time stamp.
stamp='[0-9-]* [0-9:.]*'
until journal | grep -q "^5 $stamp .* ON ITEM 1000000201$"; do
  ((SECONDS < 60)) || break
  sleep 0.2
done
journal | tee "$scratch/journal.txt"
grep -q "^6 $stamp KESTRIM BIDDER STARTED WITHOUT A WINDOW IN $home/.local/share/kestrim$" \
  "$scratch/journal.txt" || fail "no start line at priority info (6)"
grep -q "^6 $stamp NEXT BID: ITEM 1000000201, MAX 25.50" "$scratch/journal.txt" ||
  fail "no next-bid line at priority info (6)"
grep -q "^5 $stamp SUCCESSFUL BID ON ITEM 1000000201$" "$scratch/journal.txt" ||
  fail "no outcome at priority notice (5)"
grep -q "^4 $stamp WARNING: THIS PC MAY GO TO STANDBY" "$scratch/journal.txt" ||
  fail "no standby warning at priority warning (4)"

# --- 2. kill -9 25 s before a bid -----------------------------------------------------------
step "2. kill -9 of the bidder 25 s before the next bid"
# The second bid leaves at the site's end of 1000000202 less lead time and 2 s: 57 - 7 = 50 s
# after the site started; the kill comes 25 s before that.
site_started=$(stat -c %Y "$scratch/site.env")
kill_at=$((site_started + 57 - lead - 2 - 25))
now=$(date +%s)
((kill_at > now)) || fail "too late for the kill: $((now - kill_at)) s past its instant"
sleep $((kill_at - now))
kill_us=$(monotonic_us)
kill -KILL "$first_pid"
until_back=$((SECONDS + 10))
while [ "$(show MainPID)" = "$first_pid" ] || [ "$(show MainPID)" = 0 ] ||
  [ "$(show ActiveState)" != active ]; do
  ((SECONDS < until_back)) || fail "the unit did not bring the bidder back within 10 s"
  sleep 0.01
done
back_us=$(show ExecMainStartTimestampMonotonic)
restart_ms=$(((back_us - kill_us) / 1000))
echo "restart delay: $restart_ms ms (process $first_pid killed, process $(show MainPID) started)"
((restart_ms <= 3000)) || fail "the bidder came back $restart_ms ms after the kill, not within 3 s"
wait_for_attempt 1000000202 40
second_error=$(bid_error_ms 1000000202)
echo "bid on item 1000000202 after the restart: ${second_error} ms after its planned instant"
within_ms "$second_error" 5 || fail "the bid after the restart left ${second_error} ms off"

# --- 3. systemctl --user stop before a bid --------------------------------------------------
step "3. systemctl --user stop before the third bid"
sleep 2  # the outcome of the second bid is written; the bidder counts down to the third
# The first auction's final result, read after its end (the restarted bidder owed it), at
# priority notice too.
until_result=$((SECONDS + 20))
until journal | grep -q "^5 $stamp WON ITEM 1000000201 AT \\\$"; do
  ((SECONDS < until_result)) || fail "no final result of item 1000000201 at priority notice (5)"
  sleep 0.2
done
cp "$home/.local/share/kestrim/bid.txt" "$scratch/bid.before"
stop_us=$(monotonic_us)
ctl stop kestrim-bidder.service
echo "stopped in $((($(monotonic_us) - stop_us) / 1000)) ms"
[ "$(show ExecMainStatus)" = 0 ] || fail "the bidder ended with status $(show ExecMainStatus)"
[ "$(show Result)" = success ] || fail "the unit's result is $(show Result)"
cmp "$scratch/bid.before" "$home/.local/share/kestrim/bid.txt" || fail "bid.txt changed on the stop"
# The placement's requests (bid form and confirmation) that name item 1000000203.
placements=$(python3 - "$practice/sandbox-requests.log" <<'EOF'
import sys, json
count = 0
for line in open(sys.argv[1], encoding="utf-8"):
    try:
        entry = json.loads(line)
    except ValueError:
        continue
    if entry.get("request") in ("bid_form", "confirm") and "1000000203" in entry.get("query", ""):
        count += 1
print(count)
EOF
)
[ "$placements" = 0 ] || fail "$placements bid requests for item 1000000203 reached the site"
grep -q "^item=1000000203	planned=" "$home/.local/share/kestrim/history.txt" &&
  fail "an attempt on item 1000000203 was recorded"
journal | tail -n 3

# --- 4. A start that fails every time ---------------------------------------------------------
step "4. a bidder that fails at every start"
# A drop-in whose first step fails (as a bidder that crashes at once would), restarts counted.
printf '[Service]\nExecStartPre=/bin/false\n' \
  >"$home/.config/systemd/user/kestrim-bidder.service.d/zz-fail.conf"
chown "$user:" "$home/.config/systemd/user/kestrim-bidder.service.d/zz-fail.conf"
ctl daemon-reload
ctl reset-failed kestrim-bidder.service 2>/dev/null || true
failing_since=$SECONDS
ctl start kestrim-bidder.service 2>/dev/null && fail "a start with a failing step succeeded"
until manager_run journalctl --user --no-pager -o cat -u kestrim-bidder.service |
  grep -q "Start request repeated too quickly"; do
  ((SECONDS - failing_since < 60)) || fail "no start limit after 60 s: $(show NRestarts) restarts"
  sleep 0.2
done
restarts=$(show NRestarts)
sleep 3  # no start after the limit
echo "start limit after $restarts restarts in $((SECONDS - 3 - failing_since)) s; unit $(show ActiveState)"
[ "$(show ActiveState)" = failed ] || fail "the unit is $(show ActiveState) after its start limit"
[ "$(show NRestarts)" = "$restarts" ] || fail "started again after the start limit"
rm "$home/.config/systemd/user/kestrim-bidder.service.d/zz-fail.conf"

# --- 5. In a container ------------------------------------------------------------------------
step "5. the unit in a container (systemd-nspawn)"
manager_stop
container=$(mktemp -d /dev/shm/kestrim-service-container-XXXXXX)
mkdir "$container/upper" "$container/work" "$container/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$container/upper,workdir=$container/work" \
  "$container/root"
container_status=0
systemd-nspawn -q --register=no --keep-unit --link-journal=no -D "$container/root" \
  --bind-ro="$here" --bind-ro="$installed" --bind-ro="$unit:/run/kestrim-bidder.service" \
  --bind-ro="$home/.config/systemd/user/kestrim-bidder.service.d/practice.conf:/run/practice.conf" \
  bash "$here/in_container.sh" kestrimct /run/kestrim-bidder.service "$installed/kestrim-bidder" \
  /run/practice.conf ||
  container_status=$?
umount "$container/root"
rm -rf "$container"
((container_status == 0)) || fail "the unit did not start in the container"

echo
echo "restart delay after kill -9: $restart_ms ms; bid error: first ${first_error} ms, after the restart ${second_error} ms"
echo "PASS"
