# A real systemd user manager (systemd --user with its session bus and a journald) for one
# ordinary user, on a machine whose PID 1 is not systemd: sourced by user_service_test.sh. Needs
# root, util-linux (unshare, nsenter, setpriv), systemd and dbus-user-session.
#
#   manager_start USER STATE   # the manager, in a private mount namespace; STATE: a folder
#   manager_run CMD...         # CMD as USER beside the manager (systemctl --user, journalctl)
#   manager_root CMD...        # CMD as root in the manager's mount namespace
#   manager_stop               # manager and journald ended, the cgroups removed
#
# Why each piece is there (the manager or its services fail without it):
# - `systemd --user` ends at once unless /run/systemd/system exists, so the namespace gets a
#   tmpfs on /run holding it and /run/user/UID (0700). /run/systemd must be a plain folder of
#   that /run: services with ProtectProc= or ProtectKernelTunables= cannot see the journal's
#   socket under a tmpfs mounted on /run/systemd alone.
# - services with PrivateUsers= and mount sandboxing bind / onto /run/systemd/unit-root, which
#   PID 1 makes at boot.
# - the manager needs a cgroup it may write, delegated by chown and named as on a booted
#   system (user.slice/user-UID.slice/user@UID.service: journald files the service's lines
#   under the unit by that path); commands run as the user sit in a session scope beside it.
# - services log to /run/systemd/journal: a journald runs as root in the namespace, with a
#   tmpfs /var/log/journal so that it keeps a file per user and `journalctl --user` works.

manager_cgroups() {  # the cgroup folders of user@UID.service in this machine's layout
  if [ -d /sys/fs/cgroup/unified ]; then
    echo "/sys/fs/cgroup/unified/user.slice/user-$manager_uid.slice/user@$manager_uid.service"
    echo "/sys/fs/cgroup/systemd/user.slice/user-$manager_uid.slice/user@$manager_uid.service"
  else
    echo "/sys/fs/cgroup/user.slice/user-$manager_uid.slice/user@$manager_uid.service"
  fi
}

manager_start() {
  manager_user=$1
  manager_state=$2
  manager_uid=$(id -u "$manager_user")
  manager_gid=$(id -g "$manager_user")
  manager_home=$(getent passwd "$manager_user" | cut -d: -f6)
  local runtime=/run/user/$manager_uid cgroups
  cgroups=$(manager_cgroups | tr '\n' ' ')
  mkdir -p "$manager_state"
  local dir
  for dir in $cgroups; do
    mkdir -p "$dir" "$(dirname "$dir")/session-test.scope"
    chown -R "$manager_uid:$manager_gid" "$dir" "$(dirname "$dir")/session-test.scope"
    # The user may move a process of its session scope into the manager's subtree.
    chown "$manager_uid:$manager_gid" "$(dirname "$dir")/cgroup.procs"
  done
  local journal_gid
  journal_gid=$(getent group systemd-journal | cut -d: -f3)
  setsid unshare --mount --propagation private -- bash -c '
    set -e
    uid=$1 gid=$2 user=$3 home=$4 state=$5 journal_gid=$6 cgroups=$7
    runtime=/run/user/$uid
    mount -t tmpfs -o mode=0755 tmpfs /run
    mkdir -p "$runtime" /run/systemd/system /run/systemd/journal /run/systemd/unit-root \
      /run/log/journal
    chown "$uid:$gid" "$runtime" && chmod 0700 "$runtime"
    mount -t tmpfs -o mode=2755,gid="$journal_gid" tmpfs /var/log/journal
    for dir in $cgroups; do echo $$ >"$dir/cgroup.procs"; done
    /lib/systemd/systemd-journald >"$state/journald.out" 2>&1 &
    echo $! >"$state/journald.pid"
    for _ in $(seq 50); do [ -S /run/systemd/journal/stdout ] && break; sleep 0.1; done
    journalctl --flush >/dev/null 2>&1 || true
    # The session bus is the manager own dbus.socket (dbus-user-session) on $runtime/bus.
    setpriv --reuid="$uid" --regid="$gid" --init-groups env -i HOME="$home" USER="$user" \
      LOGNAME="$user" SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin \
      XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" \
      SYSTEMD_LOG_TARGET=journal /lib/systemd/systemd --user >"$state/manager.out" 2>&1 &
    echo $! >"$state/manager.pid"
    wait
  ' manager "$manager_uid" "$manager_gid" "$manager_user" "$manager_home" "$manager_state" \
    "$journal_gid" "$cgroups" </dev/null >"$manager_state/holder.out" 2>&1 &
  echo $! >"$manager_state/holder.pid"
  local started=$SECONDS
  while ((SECONDS - started < 10)); do
    if [ -s "$manager_state/manager.pid" ] &&
      nsenter -t "$(cat "$manager_state/manager.pid")" -m test -S "$runtime/systemd/private"; then
      return 0
    fi
    sleep 0.05
  done
  echo "the user manager did not come up:" >&2
  cat "$manager_state"/*.out >&2
  return 1
}

manager_run() {
  local runtime=/run/user/$manager_uid
  (
    # The command alone (this subshell) moves into the session scope, not the caller.
    for dir in $(manager_cgroups); do
      echo "$BASHPID" >"$(dirname "$dir")/session-test.scope/cgroup.procs"
    done
    exec nsenter -t "$(cat "$manager_state/manager.pid")" -m -- setpriv --reuid="$manager_uid" \
      --regid="$manager_gid" --init-groups env -i HOME="$manager_home" USER="$manager_user" \
      LOGNAME="$manager_user" PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" \
      DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" "$@"
  )
}

manager_root() { nsenter -t "$(cat "$manager_state/manager.pid")" -m -- "$@"; }

manager_stop() {
  [ -n "${manager_state:-}" ] || return 0
  local name pid dir
  for name in manager journald; do
    pid=$(cat "$manager_state/$name.pid" 2>/dev/null) || continue
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  pid=$(cat "$manager_state/holder.pid" 2>/dev/null) && {
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  }
  for dir in $(manager_cgroups); do
    [ -d "$dir" ] && find "$dir" -depth -type d -exec rmdir {} \; 2>/dev/null
    rmdir "$(dirname "$dir")/session-test.scope" "$(dirname "$dir")" 2>/dev/null || true
  done
  rm -f "$manager_state"/*.pid
  manager_state=
}
