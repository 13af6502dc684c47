#!/usr/bin/env bash
# The package's bash completion for kestrim-bids, tried in bash: what it offers after each kind
# of partial command line, with the built program answering its --help.
#
#   completion_test.sh COMPLETION_FILE KESTRIM_BIDS
set -euo pipefail
completion=$(realpath "$1")
bids=$(realpath "$2")
# shellcheck source=packaging/completion/kestrim-bids
source "$completion"
complete -p kestrim-bids >/dev/null || { echo "FAIL: no completion for kestrim-bids"; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/bids-2027"
cd "$folder"

failures=0
# expect "WORDS TYPED (the last one is the one completed)" "WHAT IS OFFERED, sorted"
expect() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$bids
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  set +e  # as in an interactive shell
  _kestrim_bids
  set -e
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  if [ "$got" = "$2" ]; then
    echo "ok   \"$1\" -> $got"
  else
    echo "FAIL \"$1\" -> \"$got\", expected \"$2\""
    failures=$((failures + 1))
  fi
}
expect "kestrim-bids " "add help lead list remove sign-in status"
expect "kestrim-bids s" "sign-in status"
expect "kestrim-bids --json re" "remove"
expect "kestrim-bids --" "--data-folder= --help --json --version"
expect "kestrim-bids add 1000000101 25 --" "--data-folder= --help --json --lead --version"
expect "kestrim-bids add 1000000101 25 --lead " ""
expect "kestrim-bids help l" "lead list"
expect "kestrim-bids list " ""
# bash splits --data-folder=VALUE at "=": the words are "--data-folder" "=" "VALUE".
expect "kestrim-bids --data-folder = " "bids-2027 user"
expect "kestrim-bids --data-folder = u" "user"
expect "kestrim-bids --data-folder = b" "bids-2027"
expect "kestrim-bids --data-folder = user l" "lead list"
((failures == 0)) || { echo "FAIL: $failures completions"; exit 1; }
echo PASS
