#!/bin/bash
# The test services listen only inside the run's own network namespace: it
# has loopback and nothing else, the vpcd driver's ports listen here, and
# none of those sockets is in the machine's table (PID 1's namespace).
# Exit 77 (skipped) without our pcscd or without a view of the machine's side.
set -u
waiter=$1
"$waiter" --quiet --timeout 1000 || { echo "no pcscd with the vpcd readers"; exit 77; }

# listeners TABLE...: the socket inodes listening on the vpcd ports (35963, 35964).
listeners() {
  awk '$4 == "0A" { split($2, a, ":"); if (a[2] == "8C7B" || a[2] == "8C7C") print $10 }' "$@" 2>/dev/null | sort -u
}

interfaces=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); print $1 }' /proc/self/net/dev | sort | tr '\n' ' ')
[ "$interfaces" = "lo " ] || { echo "the services' namespace has interfaces beyond loopback: $interfaces"; exit 1; }

ours=$(listeners /proc/self/net/tcp /proc/self/net/tcp6)
[ -n "$ours" ] || { echo "pcscd lists the vpcd readers, yet their ports do not listen in this namespace"; exit 1; }

[ -r /proc/1/net/tcp ] || { echo "no view of the machine's sockets (/proc/1/net/tcp)"; exit 77; }
machine=$(listeners /proc/1/net/tcp /proc/1/net/tcp6)
outside=$(comm -12 <(printf '%s\n' "$ours") <(printf '%s\n' "$machine"))
[ -z "$outside" ] || { echo "the vpcd ports listen on the machine's interfaces (socket inodes: $outside)"; exit 1; }
echo "the vpcd ports listen here only (socket inodes: $(echo $ours))"
