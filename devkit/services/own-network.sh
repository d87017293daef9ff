#!/bin/bash
# Runs a command in a network namespace of its own, with only loopback up:
# what listens there (the vpcd driver's ports on every address, a browser's
# debugging port) is out of reach of the machine's interfaces and of any
# other run, so two runs side by side never meet on a port.
#
#   own-network.sh CMD [ARG...]    exit with CMD's status
#
# Needs root for the namespace: as another user it goes through sudo -n and
# CMD runs as that user again, with the caller's environment. The namespace
# ends with the last process in it: nothing is left on the machine.
set -u

die() { echo "own-network: $*" >&2; exit 2; }

# Inside, after the drop back to the caller: the caller's environment again.
if [ "${1:-}" = --environment ]; then
  [ $# -ge 3 ] || die "--environment FILE CMD"
  file=$2
  shift 2
  while IFS= read -r -d '' pair; do export "$pair" 2> /dev/null; done < "$file"
  rm -f "$file"
  exec "$@"
fi

[ $# -gt 0 ] || die "no command"
command -v unshare > /dev/null || die "unshare is missing (apt-get install util-linux)"
ip=$(command -v ip || echo /usr/sbin/ip)
[ -x "$ip" ] || die "ip is missing (apt-get install iproute2)"

if [ "$(id -u)" = 0 ]; then
  exec unshare -n -- sh -c '"$1" link set lo up && shift && exec "$@"' sh "$ip" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
# sudo keeps little of the environment: the caller's goes through a file only they can read.
file=$(mktemp "${TMPDIR:-/tmp}/own-network.XXXXXX") || die "mktemp failed"
env -0 > "$file"
sudo -n unshare -n -- sh -c 'ip=$1 uid=$2 gid=$3 && shift 3 &&
    "$ip" link set lo up && exec setpriv --reuid="$uid" --regid="$gid" --init-groups -- "$@"' \
  sh "$ip" "$(id -u)" "$(id -g)" env -i "$here/own-network.sh" --environment "$file" "$@"
status=$?
rm -f "$file"
exit $status
