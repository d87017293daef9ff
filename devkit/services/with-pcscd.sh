#!/bin/bash
# Runs a command beside a pcscd of our own that has the two vpcd readers
# ("Virtual PCD 00 00" on TCP 35963, "Virtual PCD 00 01" on 35964).
#
#   with-pcscd.sh CMD [ARG...]   start pcscd, wait for the readers, run CMD,
#                                stop pcscd, exit with CMD's status; both in
#                                a network namespace of their own (own-network.sh)
#   with-pcscd.sh --start DIR    leave pcscd running; DIR gets pcscd.pid, pcscd.log
#                                and env (source it: it sets PCSCLITE_CSOCK_NAME)
#   with-pcscd.sh --stop DIR     stop the pcscd started with --start DIR
#
# Ours always runs in a private mount namespace with its own /run/pcscd (a
# folder in DIR), so the system's pcscd, its socket and its readers are never
# touched, whether it runs, is started by its socket or is not installed; the
# command gets PCSCLITE_CSOCK_NAME pointing at our socket. Needs root for the
# namespace: as another user it goes through sudo.
#
# Environment: PCSC_WAIT_READERS (path of the helper; else the newest one in
# this checkout's build folders), VPCD_DRIVER (driver library; else the copy
# ./run deps unpacks into build/vpcd, else the system's), WITH_PCSCD_DEBUG=1
# (pcscd logs APDUs and debug lines to its log file).
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

die() { echo "with-pcscd: $*" >&2; exit 2; }
note() { echo "with-pcscd: $*" >&2; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

usage() { sed -n '2,22s/^# \{0,1\}//p' "$0"; }

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo -n "$@"; fi; }

find_waiter() {
  if [ -n "${PCSC_WAIT_READERS:-}" ]; then echo "$PCSC_WAIT_READERS"; return 0; fi
  local best="" f
  for f in "$repo"/build/*/devkit/services/pcsc-wait-readers "$repo"/build*/devkit/services/pcsc-wait-readers; do
    [ -x "$f" ] || continue
    if [ -z "$best" ] || [ "$f" -nt "$best" ]; then best=$f; fi
  done
  [ -n "$best" ] || return 1
  echo "$best"
}

find_driver() {
  local f
  for f in "${VPCD_DRIVER:-}" "$repo"/build/vpcd/usr/lib/pcsc/drivers/serial/libifdvpcd.so* \
           /usr/lib/pcsc/drivers/serial/libifdvpcd.so; do
    [ -n "$f" ] && [ -r "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}

write_config() {  # DIR DRIVER
  mkdir -p "$1/reader.conf.d"
  cat > "$1/reader.conf.d/vpcd" <<CONF
FRIENDLYNAME "Virtual PCD"
DEVICENAME   /dev/null:0x8C7B
LIBPATH      $2
CHANNELID    0x8C7B
CONF
}

# yes when this network namespace has loopback only (the vpcd ports reach nothing outside).
only_loopback() {
  [ "$(awk -F: 'NR > 2 { gsub(/ /, "", $1); print $1 }' /proc/self/net/dev | tr -d '\n')" = lo ] && echo yes || echo no
}

started_pid=""
socket_path=""

# Starts pcscd (stdin/out detached) with state in DIR; sets started_pid and socket_path.
start_pcscd() {  # DIR
  local dir=$1 t0 waiter driver flags=()
  waiter=$(find_waiter) ||
    die "pcsc-wait-readers not built (./run build, or cmake --build <dir> --target pcsc-wait-readers) or set PCSC_WAIT_READERS"
  driver=$(find_driver) || die "vpcd driver not found (./run deps unpacks it into build/vpcd) or set VPCD_DRIVER"
  command -v pcscd > /dev/null || [ -x /usr/sbin/pcscd ] || die "pcscd is not installed (apt-get install pcscd)"
  command -v unshare > /dev/null || die "unshare is missing (apt-get install util-linux)"
  write_config "$dir" "$driver"
  [ "${WITH_PCSCD_DEBUG:-0}" = 1 ] && flags=(--debug --apdu)
  t0=$(now_ms)
  mkdir -p "$dir/run"
  chmod 755 "$dir/run"
  # pcscd always uses /run/pcscd: ours sees its own folder there, nobody else does.
  # A fresh tmpfs on /run inside the namespace gives it that folder even on a
  # machine where no system pcscd ever made it, and hides the system's socket.
  # unshare and sh exec into pcscd: the pid is pcscd's (or sudo's, which passes signals on).
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo -n)
  "${sudo[@]}" unshare -m sh -c 'mount --make-rprivate / && mount -t tmpfs -o mode=755 kelwebatm-run /run &&
      mkdir /run/pcscd && mount --bind "$1" /run/pcscd && shift && exec "$@"' \
    sh "$dir/run" env PATH=/usr/sbin:/usr/bin:/sbin:/bin pcscd --foreground --config "$dir/reader.conf.d" "${flags[@]}" \
    < /dev/null > "$dir/pcscd.log" 2>&1 &
  started_pid=$!
  socket_path="$dir/run/pcscd.comm"
  export PCSCLITE_CSOCK_NAME="$socket_path"
  echo "$started_pid" > "$dir/pcscd.pid"
  if ! "$waiter" --timeout 10000; then
    note "pcscd did not list the vpcd readers; its log:"
    cat "$dir/pcscd.log" >&2
    stop_pid "$started_pid"
    rm -f "$dir/pcscd.pid"
    exit 2
  fi
  note "pcscd (pid $started_pid) ready with the vpcd readers on $socket_path in $(( $(now_ms) - t0 )) ms"
}

# The process is ours (or sudo's, which passes the signal on).
stop_pid() {  # PID
  local pid=$1 i state
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || as_root kill "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    state=$(awk '/^State:/ {print $2}' /proc/"$pid"/status 2>/dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$pid" 2>/dev/null  # reaps it when it is our child
      return 0
    fi
    sleep 0.05
  done
  note "pcscd $pid did not stop; sending SIGKILL"
  kill -9 "$pid" 2>/dev/null || as_root kill -9 "$pid" 2>/dev/null
}

# A pid recorded by --start that is still the pcscd (or the sudo) we started.
recorded_pid() {  # DIR
  local pid comm
  pid=$(tr -dc 0-9 2>/dev/null < "$1/pcscd.pid")
  [ -n "$pid" ] || return 1
  comm=$(cat /proc/"$pid"/comm 2>/dev/null)
  case "$comm" in pcscd|sudo|unshare) echo "$pid" ;; *) return 1 ;; esac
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
    if pid=$(recorded_pid "$dir"); then die "a pcscd started in $dir runs already (pid $pid): --stop it first"; fi
    [ "$(only_loopback)" = yes ] ||
      note "the vpcd ports listen on this machine's interfaces: start it under devkit/services/own-network.sh (./run does)"
    start_pcscd "$dir"
    echo "export PCSCLITE_CSOCK_NAME=$socket_path" > "$dir/env"
    cat "$dir/env"
    exit 0
    ;;
  --stop)
    [ $# -eq 2 ] || die "--stop DIR"
    if ! pid=$(recorded_pid "$2"); then
      [ -e "$2/pcscd.pid" ] && note "the pcscd of $2 is gone" || note "no pcscd started in $2"
      rm -f "$2/pcscd.pid"
      exit 0
    fi
    stop_pid "$pid"
    rm -f "$2/pcscd.pid"
    exit 0
    ;;
  --)
    shift
    ;;
esac

[ $# -gt 0 ] || die "no command"
# The vpcd driver listens on every address: the command and its pcscd get a
# network namespace of their own unless this one has only loopback already.
if [ "$(only_loopback)" != yes ]; then exec "$here/own-network.sh" "$0" -- "$@"; fi
work=$(mktemp -d "${TMPDIR:-/tmp}/with-pcscd.XXXXXX") || die "mktemp failed"
cleanup() {
  stop_pid "$started_pid"
  as_root rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_pcscd "$work"
"$@"
status=$?
exit $status
