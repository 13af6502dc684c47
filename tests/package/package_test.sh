#!/usr/bin/env bash
# The Debian package as a user gets it: builds it (a Release build with prefix /usr in
# PACKAGE_BUILD_DIR, kept between runs so that a second run only rebuilds what changed), checks
# it with lintian, unpacks it into a scratch root, validates its desktop entries and metainfo,
# and starts the unpacked kestrim-menu as an ordinary user under Xvfb, the way its desktop
# entry starts it: from the user's home folder, with the entry's own Exec line. The window must
# open, with the entry's StartupWMClass and the installed icon, and the data files must land in
# the user's data folder (~/.local/share/kestrim, mode 0700), none in the home folder. The
# practice entries (classic and REST) and the connect entry are started the same way. No traffic leaves loopback:
# the version file is served by a one-file web server on 127.0.0.1.
#
#   package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir=$2
step() { printf '\n== %s (%ds)\n' "$1" "$SECONDS"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d /tmp/kestrim-package-test-XXXXXX)
chmod 0755 "$scratch"  # the ordinary user must reach the unpacked tree
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- Build the package --------------------------------------------------------------------
step "build the package in $build_dir"
# A build folder already configured for /usr (the test script's optimised build) is packaged
# as it is; any other gets a Release build of its own.
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build_dir/CMakeCache.txt" 2>/dev/null; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # -O2 as Debian builds its packages (GCC 12 at -O3 warns falsely in std::string copies).
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX=/usr -DKESTRIM_BUILD_TESTS=OFF \
    "${launcher[@]}" >/dev/null
fi
# The gzipped manual pages and changelog too (kestrim_packaging_files): cpack only installs.
cmake --build "$build_dir" -j "$(nproc)" \
  --target kestrim-menu kestrim-pw kestrim-bid-entry kestrim-bidder kestrim-bids kestrim-connect \
  kestrim-sandbox \
  kestrim-wake-helper kestrim-keyring kestrim_packaging_files >/dev/null
rm -f "$build_dir"/kestrim_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/kestrim_*.deb)
echo "$deb"

step "package fields"
dpkg-deb -f "$deb" Package Version Section Depends
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libcap2-bin ca-certificates libwxgtk3.2 libcurl4 libc6; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = web ] || fail "section is not web"

step "lintian"
lintian_args=(--fail-on error --tag-display-limit 0)
[ "$(id -u)" -eq 0 ] && lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb" || fail "lintian reports an error"

# --- Unpack and validate ------------------------------------------------------------------
step "unpack and validate"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
programs=(kestrim-menu kestrim-pw kestrim-bid-entry kestrim-bidder kestrim-bids kestrim-connect
  kestrim-sandbox)
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "$program is not installed in /usr/bin"
  [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "$program has no manual page"
done
# The command-line programs' manual pages have every section a user looks for.
for page in kestrim-bids kestrim-bidder; do
  sections=$(zcat "$root/usr/share/man/man1/$page.1.gz" | sed -n 's/^\.SH //p' | xargs)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    [[ " $sections " == *" $section "* ]] || fail "$page(1) has no $section section: $sections"
  done
done
grep -q '^\.SH COMMANDS' <<<"$(zcat "$root/usr/share/man/man1/kestrim-bids.1.gz")" ||
  fail "kestrim-bids(1) has no COMMANDS section"
bash -n "$root/usr/share/bash-completion/completions/kestrim-bids" ||
  fail "no bash completion for kestrim-bids"
# --help answers on standard output, with or without a display set.
for display in "" ":4242"; do
  usage=$(env -i DISPLAY="$display" "$root/usr/bin/kestrim-bidder" --help) ||
    fail "kestrim-bidder --help ended with $? (DISPLAY=$display)"
  [[ $usage == "usage: kestrim-bidder "* ]] || fail "kestrim-bidder --help printed: $usage"
done
[[ $("$root/usr/bin/kestrim-bids" --help) == "usage: kestrim-bids "* ]] || fail "kestrim-bids --help"
for file in usr/share/doc/kestrim/copyright usr/share/doc/kestrim/changelog.Debian.gz \
  usr/share/icons/hicolor/scalable/apps/com.example.kestrim.svg \
  usr/share/metainfo/com.example.kestrim.metainfo.xml; do
  [ -f "$root/$file" ] || fail "/$file is missing"
done
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/com.example.kestrim.png
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "$icon is not $size px"
done
# The headless bidder that `kestrim-bidder --headless` hands over to, without the toolkit.
headless=$root/usr/libexec/kestrim/kestrim-bidder-headless
[ -x "$headless" ] || fail "kestrim-bidder-headless is not installed in /usr/libexec/kestrim"
bash "$source_dir/tests/bidder/links_no_toolkit.sh" "$headless" "$root/usr/bin/kestrim-bidder" ||
  fail "the headless bidder links the toolkit"
# The keyring store the programs load for a folder whose secrets are in the keyring.
keyring=$root/usr/libexec/kestrim/kestrim-keyring.so
[ -f "$keyring" ] || fail "kestrim-keyring.so is not installed in /usr/libexec/kestrim"
# (grep -q on a pipe would end ldd early, which pipefail counts as a failure)
grep -q libsecret <<<"$(ldd "$keyring")" || fail "kestrim-keyring.so does not link libsecret"
# The wake-alarm helper, when built, is the one file the install step gives a capability.
helper=/usr/libexec/kestrim/kestrim-wake-helper
dpkg-deb -e "$deb" "$scratch/control"
grep -q "^helper=\"$helper\"\$" "$scratch/control/postinst" || fail "postinst does not name $helper"
if [ -e "$root$helper" ]; then
  [ "$(stat -c '%a' "$root$helper")" = 755 ] || fail "$helper is not mode 0755"
  cp "$root$helper" "$scratch/helper"
  sed "s#^helper=.*#helper=\"$scratch/helper\"#" "$scratch/control/postinst" >"$scratch/postinst"
  if [ "$(id -u)" -eq 0 ]; then
    sh "$scratch/postinst" configure
    grep -q 'cap_wake_alarm[=+]ep' <<<"$(getcap "$scratch/helper")" || fail "postinst gave no capability"
  fi
fi

# --- The systemd user service -------------------------------------------------------------
step "systemd user service"
unit=$root/usr/lib/systemd/user/kestrim-bidder.service
[ -f "$unit" ] || fail "no user unit kestrim-bidder.service"
grep -qx 'ExecStart=/usr/bin/kestrim-bidder --headless --data-folder=user' "$unit" ||
  fail "the unit does not start the headless bidder in the user's data folder"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit is not restarted on failure"
# Checked with the unpacked program in the place of the installed one, and its manual page
# (the unit's Documentation=) on MANPATH; the user manager's checks want a runtime folder.
mkdir -m 0700 "$scratch/run"
sed "s#/usr/bin/kestrim-bidder#$root/usr/bin/kestrim-bidder#" "$unit" >"$scratch/kestrim-bidder.service"
(cd "$scratch" && XDG_RUNTIME_DIR="$scratch/run" MANPATH="$root/usr/share/man:" \
  systemd-analyze verify --user ./kestrim-bidder.service) || fail "systemd-analyze verify"
exposure=$(cd "$scratch" && XDG_RUNTIME_DIR="$scratch/run" \
  systemd-analyze security --offline=yes --user ./kestrim-bidder.service 2>&1 |
  sed -n 's/.*Overall exposure level for kestrim-bidder.service: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security exposure: $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' || fail "exposure $exposure above 2.0"

entries=("$root"/usr/share/applications/*.desktop)
((${#entries[@]} >= 7)) || fail "expected seven desktop entries, found ${#entries[@]}"
desktop-file-validate "${entries[@]}" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"

# Key=value of a desktop entry's main group.
entry_key() { sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$2"'=//p}' "$1"; }
for entry in "${entries[@]}"; do
  exec_line=$(entry_key "$entry" Exec)
  [[ $exec_line == *--data-folder=user* ]] || fail "$entry does not choose the user's data folder"
  read -r -a words <<<"$exec_line"
  [ -x "$root/usr/bin/${words[0]}" ] || fail "$entry starts ${words[0]}, which is not installed"
done

# --- Start it as an ordinary user, as the desktop entry does --------------------------------
step "start kestrim-menu from its desktop entry as an ordinary user under Xvfb"
home=$scratch/home
mkdir -m 0700 "$home"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

exec 3>"$scratch/display"
Xvfb -displayfd 3 -ac -nolisten tcp -screen 0 1280x1024x24 >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$scratch/display")"

# The version file, served on loopback, says this version is current: no message box.
mkdir "$scratch/site"
printf '2.3.0' >"$scratch/site/version.txt"
python3 - "$scratch/site" "$scratch/port" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.1; done
[ -s "$scratch/port" ] || fail "the version file server did not start"

# Starts a desktop entry's Exec line from the home folder, as that user, with the unpacked
# programs first on PATH; prints the process id.
start_entry() {
  local entry=$1 words
  read -r -a words <<<"$(entry_key "$entry" Exec)"
  (cd "$home" && exec env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$root/usr/bin:/usr/bin:/bin" \
    KESTRIM_VERSION_FILE_URL="http://127.0.0.1:$(cat "$scratch/port")/version.txt" \
    "${run_as[@]}" "${words[@]}" >>"$scratch/program.log" 2>&1) &
  echo $!
}

# Waits up to 60 s for a visible window of class $1 (the windows' own titles are blank);
# prints its id. A message box would carry the program's name ($2, KESTRIM MENU unless given)
# as its title: there must be none (the version file is current, the data folder usable).
wait_for_window() {
  local window box_title=${2:-KESTRIM MENU}
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    cat "$scratch/program.log" >&2
    fail "no window of class $1 opened"
  fi
  if xdotool search --onlyvisible --name "^$box_title\$" >/dev/null 2>&1; then
    fail "a message box opened: $(cat "$scratch/program.log")"
  fi
  echo "$window"
}

# The window's class is the entry's StartupWMClass; the window shows the installed icon.
check_window() {
  local window=$1 entry=$2 class properties
  class=$(entry_key "$entry" StartupWMClass)
  properties=$(xprop -id "$window" WM_CLASS _NET_WM_ICON)
  [[ $properties == *"WM_CLASS(STRING) = \"$class\", \"$class\""* ]] ||
    fail "window class is not $class: $(xprop -id "$window" WM_CLASS)"
  # The drawn fallback icon has 16, 32 and 48 px only (GTK leaves out the 256 px size).
  [[ $properties == *"Icon (128 x 128)"* ]] || fail "the window lacks the installed 128 px icon"
}

data=$home/.local/share/kestrim
menu_entry=$root/usr/share/applications/com.example.kestrim.desktop
menu_pid=$(start_entry "$menu_entry")
pids+=("$menu_pid")
window=$(wait_for_window kestrim-menu)
check_window "$window" "$menu_entry"
for _ in $(seq 100); do [ -f "$data/ver.data" ] && break; sleep 0.2; done
[ -f "$data/ver.data" ] || fail "the version copy file is not in the data folder"
[ "$(stat -c '%a %u' "$data")" = "700 $(stat -c %u "$home")" ] ||
  fail "data folder mode/owner: $(stat -c '%a %u' "$data")"
[ "$(grep -c . "$data/ver.data")" -ge 1 ] || fail "ver.data is empty"
strays=$(find "$home" -maxdepth 1 -type f)
[ -z "$strays" ] || fail "files in the home folder: $strays"
echo "window $window; data folder $(stat -c '%A %U' "$data"): $(ls "$data")"
kill "$menu_pid"
for _ in $(seq 100); do kill -0 "$menu_pid" 2>/dev/null || break; sleep 0.1; done

step "start the practice entry"
practice_entry=$root/usr/share/applications/com.example.kestrim.practice.desktop
practice_pid=$(start_entry "$practice_entry")
pids+=("$practice_pid")
window=$(wait_for_window kestrim-menu)
check_window "$window" "$practice_entry"
for _ in $(seq 100); do [ -f "$data/practice/ver.data" ] && break; sleep 0.2; done
for file in ver.data sandbox-ca.pem sandbox-requests.log; do
  [ -f "$data/practice/$file" ] || fail "$file is not in the practice folder"
done
[ "$(stat -c '%a' "$data/practice")" = 700 ] || fail "practice folder is not private"
grep -q version.txt "$data/practice/sandbox-requests.log" ||
  fail "the menu did not ask the practice site for the version file"
echo "practice folder: $(ls "$data/practice")"
kill "$practice_pid"
for _ in $(seq 100); do kill -0 "$practice_pid" 2>/dev/null || break; sleep 0.1; done

step "start the REST practice entry"
# Its own folder, connected to the practice site's keyset before the menu opens, the secrets in
# a file only the user can read; the classic practice folder stays classic.
rest_entry=$root/usr/share/applications/com.example.kestrim.practice-rest.desktop
rest_pid=$(start_entry "$rest_entry")
pids+=("$rest_pid")
window=$(wait_for_window kestrim-menu)
check_window "$window" "$rest_entry"
grep -q '"client_id":"demo-client"' "$data/practice-rest/ebay-account.json" ||
  fail "the REST practice folder has no account of the practice keyset"
[ "$(stat -c '%a' "$data/practice-rest/ebay-secrets.json")" = 600 ] ||
  fail "the practice secrets file is not private"
[ "$(stat -c '%a' "$data/practice-rest")" = 700 ] || fail "REST practice folder is not private"
[ ! -e "$data/practice/ebay-account.json" ] || fail "the classic practice folder turned REST"
if grep -q demo-secret "$data/practice-rest/sandbox-requests.log"; then
  fail "the practice site's log shows the client secret"
fi
echo "REST practice folder: $(ls "$data/practice-rest")"
kill "$rest_pid"
for _ in $(seq 100); do kill -0 "$rest_pid" 2>/dev/null || break; sleep 0.1; done

step "start the connect entry"
connect_entry=$root/usr/share/applications/com.example.kestrim.connect.desktop
connect_pid=$(start_entry "$connect_entry")
pids+=("$connect_pid")
window=$(wait_for_window kestrim-connect "KESTRIM CONNECT")
check_window "$window" "$connect_entry"
kill "$connect_pid"
for _ in $(seq 100); do kill -0 "$connect_pid" 2>/dev/null || break; sleep 0.1; done

step "start the service's command as an ordinary user, without a display"
# The unit's ExecStart line, from the home folder, with every host on loopback: the item host
# is the version file server (any answer counts as a connection), the time server a port
# that does not answer (the PC clock is used).
read -r -a service_words <<<"$(sed -n 's/^ExecStart=//p' "$unit")"
service_words[0]=$root${service_words[0]}
(cd "$home" && exec env -i HOME="$home" PATH=/usr/bin:/bin \
  KESTRIM_EBAY_ITEM_HOST="127.0.0.1:$(cat "$scratch/port")" KESTRIM_TIME_SERVER_HOST=127.0.0.1:9 \
  "${run_as[@]}" "${service_words[@]}" >"$scratch/service.log" 2>&1) &
service_pid=$!
pids+=("$service_pid")
for _ in $(seq 150); do grep -q 'WAITING FOR CHANGES TO bid.txt' "$scratch/service.log" && break; sleep 0.2; done
grep -q 'WAITING FOR CHANGES TO bid.txt' "$scratch/service.log" ||
  fail "the headless bidder did not settle: $(cat "$scratch/service.log")"
grep -q "STARTED WITHOUT A WINDOW IN $data\$" "$scratch/service.log" ||
  fail "the headless bidder is not in the data folder: $(cat "$scratch/service.log")"
grep -q '^the headless bidder (process [0-9]*)$' "$data/bidder.lock" ||
  fail "bidder.lock does not name the headless bidder: $(cat "$data/bidder.lock")"
kill -TERM "$service_pid"
service_status=0
wait "$service_pid" || service_status=$?
[ "$service_status" = 0 ] || fail "the headless bidder ended with status $service_status on SIGTERM"
grep -vqE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\.[0-9]{3} ' "$scratch/service.log" &&
  fail "a line without a time stamp: $(cat "$scratch/service.log")"
cat "$scratch/service.log"

step "passed"
