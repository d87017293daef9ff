#!/bin/bash
# Runs a command beside a pcscd that has the two vpcd readers
# ("Virtual PCD 00 00" on TCP 35963, "Virtual PCD 00 01" on 35964).
#
#   with-pcscd.sh CMD [ARG...]   start pcscd, wait for the readers, run CMD,
#                                stop pcscd, exit with CMD's status
#   with-pcscd.sh --start DIR    leave pcscd running; DIR gets pcscd.pid, pcscd.log
#                                and env (source it: it sets PCSCLITE_CSOCK_NAME when needed)
#   with-pcscd.sh --stop DIR     stop the pcscd started with --start DIR
#
# A running pcscd that already lists the vpcd readers is reused. One without
# them is left alone: ours then runs in a private mount namespace with its own
# /run/pcscd, and CMD gets PCSCLITE_CSOCK_NAME pointing at its socket.
#
# Environment: PCSC_WAIT_READERS (path of the helper; else searched in the
# build directories), VPCD_DRIVER (driver library), WITH_PCSCD_DEBUG=1
# (pcscd logs APDUs and debug lines to its log file).
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
run_dir=/run/pcscd
driver=${VPCD_DRIVER:-/usr/lib/pcsc/drivers/serial/libifdvpcd.so}

die() { echo "with-pcscd: $*" >&2; exit 2; }
note() { echo "with-pcscd: $*" >&2; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

usage() { sed -n '2,19s/^# \{0,1\}//p' "$0"; }

find_waiter() {
  if [ -n "${PCSC_WAIT_READERS:-}" ]; then echo "$PCSC_WAIT_READERS"; return; fi
  local best="" f
  for f in "$repo"/build*/tools/services/pcsc-wait-readers; do
    [ -x "$f" ] || continue
    if [ -z "$best" ] || [ "$f" -nt "$best" ]; then best=$f; fi
  done
  [ -n "$best" ] || die "pcsc-wait-readers not built (cmake --build <dir> --target pcsc-wait-readers) or set PCSC_WAIT_READERS"
  echo "$best"
}

# pid of a live pcscd owning /run/pcscd, or nothing.
live_pcscd() {
  local pid
  pid=$(tr -dc 0-9 2>/dev/null < "$run_dir/pcscd.pid") || return 0
  [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = pcscd ] && echo "$pid"
}

clear_stale() {
  if [ -e "$run_dir/pcscd.comm" ] || [ -e "$run_dir/pcscd.pid" ]; then
    note "removing stale $run_dir/pcscd.comm and pcscd.pid (no live pcscd owns them)"
    rm -f "$run_dir/pcscd.comm" "$run_dir/pcscd.pid"
  fi
}

write_config() {  # DIR
  [ -r "$driver" ] || die "vpcd driver $driver not found (apt-get install vsmartcard-vpcd)"
  mkdir -p "$1/reader.conf.d"
  cat > "$1/reader.conf.d/vpcd" <<CONF
FRIENDLYNAME "Virtual PCD"
DEVICENAME   /dev/null:0x8C7B
LIBPATH      $driver
CHANNELID    0x8C7B
CONF
}

started_pid=""
socket_env=""

# Starts pcscd (stdin/out detached) with state in DIR; sets started_pid and socket_env.
start_pcscd() {  # DIR
  local dir=$1 t0 waiter flags=()
  waiter=$(find_waiter)
  write_config "$dir"
  [ "${WITH_PCSCD_DEBUG:-0}" = 1 ] && flags=(--debug --apdu)
  t0=$(now_ms)
  local other
  other=$(live_pcscd)
  if [ -n "$other" ]; then
    if "$waiter" --quiet --timeout 200; then
      note "reusing the running pcscd (pid $other): it lists the vpcd readers"
      return 0
    fi
    # pcscd refuses to start while /run/pcscd is taken: give ours its own.
    command -v unshare > /dev/null || die "a pcscd without vpcd readers runs (pid $other) and unshare is missing"
    mkdir -p "$dir/run"
    unshare -m sh -c 'mount --make-rprivate / 2>/dev/null; mount --bind "$1" /run/pcscd && shift 2 && exec pcscd "$@"' \
      sh "$dir/run" "$dir/reader.conf.d" --foreground --config "$dir/reader.conf.d" "${flags[@]}" \
      < /dev/null > "$dir/pcscd.log" 2>&1 &
    started_pid=$!
    socket_env="$dir/run/pcscd.comm"
    export PCSCLITE_CSOCK_NAME="$socket_env"
    note "a pcscd without the vpcd readers runs (pid $other); starting a private one on $socket_env"
  else
    clear_stale
    unset PCSCLITE_CSOCK_NAME
    pcscd --foreground --config "$dir/reader.conf.d" "${flags[@]}" < /dev/null > "$dir/pcscd.log" 2>&1 &
    started_pid=$!
  fi
  echo "$started_pid" > "$dir/pcscd.pid"
  if ! "$waiter" --timeout 10000; then
    note "pcscd did not list the vpcd readers; its log:"
    cat "$dir/pcscd.log" >&2
    stop_pid "$started_pid"
    exit 2
  fi
  note "pcscd (pid $started_pid) ready with the vpcd readers in $(( $(now_ms) - t0 )) ms"
}

stop_pid() {  # PID
  local pid=$1 i state
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    state=$(awk '/^State:/ {print $2}' /proc/"$pid"/status 2>/dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$pid" 2>/dev/null  # reaps it when it is our child
      return 0
    fi
    sleep 0.05
  done
  note "pcscd $pid did not stop; sending SIGKILL"
  kill -9 "$pid" 2>/dev/null
}

case "${1:-}" in
  ""|-h|--help)
    usage
    [ -n "${1:-}" ] && exit 0 || exit 2
    ;;
  --start)
    [ $# -eq 2 ] || die "--start DIR"
    dir=$2
    mkdir -p "$dir" || die "cannot create $dir"
    dir=$(cd "$dir" && pwd)
    start_pcscd "$dir"
    if [ -n "$socket_env" ]; then
      echo "export PCSCLITE_CSOCK_NAME=$socket_env" > "$dir/env"
    else
      : > "$dir/env"
    fi
    [ -n "$started_pid" ] || rm -f "$dir/pcscd.pid"
    cat "$dir/env"
    exit 0
    ;;
  --stop)
    [ $# -eq 2 ] || die "--stop DIR"
    pid=$(tr -dc 0-9 2>/dev/null < "$2/pcscd.pid")
    if [ -z "$pid" ]; then note "no pcscd started in $2"; exit 0; fi
    [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = pcscd ] || { note "pcscd $pid is gone"; rm -f "$2/pcscd.pid"; exit 0; }
    stop_pid "$pid"
    rm -f "$2/pcscd.pid"
    exit 0
    ;;
  --)
    shift
    ;;
esac

[ $# -gt 0 ] || die "no command"
work=$(mktemp -d "${TMPDIR:-/tmp}/with-pcscd.XXXXXX") || die "mktemp failed"
cleanup() {
  stop_pid "$started_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_pcscd "$work"
"$@"
status=$?
exit $status
