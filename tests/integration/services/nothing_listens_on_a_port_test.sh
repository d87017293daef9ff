#!/bin/bash
# The test services listen on no port: the cards reach our pcscd's readers
# over the unix sockets beside its own socket, and pcscd holds no TCP or UDP
# socket at all. Exit 77 (skipped) without our pcscd, or where its sockets
# are out of sight (it runs as root, the test does not).
set -u
waiter=$1
"$waiter" --quiet --timeout 1000 || { echo "no pcscd with the virtual readers"; exit 77; }
[ -n "${KELWEBATM_PCSCD_DIR:-}" ] && [ -r "$KELWEBATM_PCSCD_DIR/pcscd.pid" ] || { echo "not our services' pcscd"; exit 77; }

folder=$(dirname "${PCSCLITE_CSOCK_NAME:-/run/pcscd/pcscd.comm}")
for slot in 0 1; do
  [ -S "$folder/reader$slot.sock" ] || { echo "no socket of reader $slot in $folder"; exit 1; }
done

pid=$(tr -dc 0-9 < "$KELWEBATM_PCSCD_DIR/pcscd.pid")
# Through sudo, pcscd is its child.
[ "$(cat /proc/"$pid"/comm 2> /dev/null)" = pcscd ] || pid=$(pgrep -P "$pid" -x pcscd | head -n 1)
[ -n "$pid" ] || { echo "pcscd's process is gone"; exit 1; }
held=$(ls -l /proc/"$pid"/fd 2> /dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p' | sort -u)
[ -n "$held" ] || { echo "pcscd's descriptors are out of sight here"; exit 77; }
ports=$(awk 'NR > 1 { print $10 }' /proc/"$pid"/net/tcp /proc/"$pid"/net/tcp6 /proc/"$pid"/net/udp /proc/"$pid"/net/udp6 2> /dev/null | sort -u)
both=$(comm -12 <(printf '%s\n' "$held") <(printf '%s\n' "$ports"))
[ -z "$both" ] || { echo "pcscd holds TCP or UDP sockets (inodes: $(echo $both))"; exit 1; }
echo "pcscd holds $(echo "$held" | wc -l) sockets, none on a port; the readers' sockets are in $folder"
