#!/bin/bash
# The test services leave the system's pcscd alone: a socket in /run/pcscd
# that no process answers (the system's, held by its socket unit) is still
# there, unchanged, after our pcscd started and stopped. Runs in mount and
# network namespaces of its own (a private /run/pcscd, the vpcd ports free
# beside the tests' own pcscd), so the machine's real one is never touched.
# Needs root (exit 77: skipped).
set -u
script=$1
[ "$(id -u)" = 0 ] || { echo "needs root"; exit 77; }
exec unshare -m -n bash -s "$script" <<'INNER'
set -eu
script=$1
mount --make-rprivate /
mkdir -p /run/pcscd
mount -t tmpfs none /run/pcscd
perl -MSocket -e 'socket(my $s, PF_UNIX, SOCK_STREAM, 0) or die; bind($s, pack_sockaddr_un("/run/pcscd/pcscd.comm")) or die'
before=$(stat -c '%i %Y' /run/pcscd/pcscd.comm)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$script" --start "$dir" > /dev/null
grep -q "PCSCLITE_CSOCK_NAME=$dir/run/pcscd.comm" "$dir/env" || { echo "our pcscd is not on its own socket"; exit 1; }
[ -S "$dir/run/pcscd.comm" ] || { echo "our socket is missing"; exit 1; }
"$script" --stop "$dir"
[ -S /run/pcscd/pcscd.comm ] || { echo "the system's socket was removed"; exit 1; }
[ "$(stat -c '%i %Y' /run/pcscd/pcscd.comm)" = "$before" ] || { echo "the system's socket was replaced"; exit 1; }
echo "the system's socket is untouched"
INNER
