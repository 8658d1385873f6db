#!/usr/bin/env bash
# Start to a usable main window with a generated event on the command line,
# beside a bare Qt main window with the same menus, under Xvfb; rounds
# interleaved, min and median printed.
#   bench/bench_startup.sh <build dir> [competitors ...] (default 20000 60000)
# Needs Xvfb (package xvfb). The program runs on typed files or database
# tables as DBTABLES=0/1 says (default 1). The event file is one this user's
# program saved; the same file as one from elsewhere (its database checked
# whole at the open) runs in the same rounds.
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
shift
sizes=("${@:-20000}")
[ $# -eq 0 ] && sizes=(20000 60000)
rounds=${ROUNDS:-7}
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb :57 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:57 QT_QPA_PLATFORM=xcb
sleep 1

export VESK_USER_FOLDER=$work/user VESK_DATA_ROOT=$work/data VESK_WORK_FOLDER=$work/work
mkdir -p "$VESK_USER_FOLDER" "$VESK_DATA_ROOT" "$VESK_WORK_FOLDER"
printf '[Start]\r\nFirstStart=0\r\n[General]\r\nLoadLastFile=1\r\n[Database]\r\nDBTables=%s\r\n' "${DBTABLES:-1}" \
  >"$VESK_USER_FOLDER/vesk.ini"

# Milliseconds from launch to the "ready" line of a program.
measure() {
  local start ready
  start=$(date +%s%N)
  ready=$("$@" | sed -n 's/^ready //p')
  echo $(( (ready - start) / 1000 ))
}

stats() { # prints min and median of the numbers (microseconds) given
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "min %8.1f ms  median %8.1f ms", a[1]/1000, (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)/1000}'
}

for n in "${sizes[@]}"; do
  typed=""
  [ "${DBTABLES:-1}" = 0 ] && typed="--typed-files"
  "$build/tools/vesk_eventgen" --competitors "$n" $typed --user-folder "$VESK_USER_FOLDER" \
    "$VESK_DATA_ROOT/Ev$n.VESK" >/dev/null
  vesk=() foreign=() bare=()
  saved=$VESK_USER_FOLDER/saved-databases.txt
  VESK_QUIT_WHEN_READY=1 "$build/bin/vesklan" "$VESK_DATA_ROOT/Ev$n.VESK" >/dev/null # warm the caches
  for ((r = 0; r < rounds; r++)); do
    vesk+=("$(VESK_QUIT_WHEN_READY=1 measure "$build/bin/vesklan" "$VESK_DATA_ROOT/Ev$n.VESK")")
    bare+=("$(measure "$build/bin/bench_BareWindow")")
    if [ -f "$saved" ]; then
      mv "$saved" "$work/saved"
      foreign+=("$(VESK_QUIT_WHEN_READY=1 measure "$build/bin/vesklan" "$VESK_DATA_ROOT/Ev$n.VESK")")
      mv "$work/saved" "$saved"
    fi
  done
  echo "start, $n competitors ($rounds rounds):"
  echo "  program:     $(stats "${vesk[@]}")"
  [ ${#foreign[@]} -gt 0 ] && echo "  file from elsewhere: $(stats "${foreign[@]}")"
  echo "  bare window: $(stats "${bare[@]}")"
  printf '%s\n' "${vesk[@]}" | sort -n > "$work/a"
  printf '%s\n' "${bare[@]}" | sort -n > "$work/b"
  paste "$work/a" "$work/b" | awk '{a[NR]=$1; b[NR]=$2} END {m=(NR+1)/2; printf "  ratio: min %.2fx, median %.2fx\n", a[1]/b[1], a[int(m)]/b[int(m)]}'
done
