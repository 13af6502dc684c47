#!/usr/bin/env bash
# Inside a systemd-nspawn container (user_service_test.sh starts it): a user manager for USER
# starts the unit UNIT with the bidder BIDDER and the drop-in DROP_IN (the practice site's
# hosts), and the unit must be running a second later. Prints the unit's state and its first
# lines.
#
#   in_container.sh USER UNIT BIDDER DROP_IN
set -euo pipefail
user=$1 unit=$2 bidder=$3 drop_in=$4
source "$(dirname "$0")/user_manager.sh"
id "$user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
mkdir -p "$home/.config/systemd/user/kestrim-bidder.service.d"
cp "$drop_in" "$home/.config/systemd/user/kestrim-bidder.service.d/"
sed "s#^ExecStart=[^ ]*kestrim-bidder #ExecStart=$bidder #" "$unit" \
  >"$home/.config/systemd/user/kestrim-bidder.service"
chown -R "$user:" "$home/.config"
trap manager_stop EXIT
manager_start "$user" /var/tmp/kestrim-container-test
manager_run systemctl --user start kestrim-bidder.service || true
sleep 1
state=$(manager_run systemctl --user show -p ActiveState -p SubState -p ExecMainStatus kestrim-bidder.service | xargs)
echo "in the container: $state"
manager_run journalctl --user --no-pager -o cat -u kestrim-bidder.service | head -n 6
[[ $state == *"ActiveState=active"*"SubState=running"* ]]
