#!/bin/bash
# webatm-devkit run end to end: its own pcscd with our reader driver, the
# virtual card on a unix socket, a session through webatm, the card pulled
# out and put back from the command line, and what the run leaves behind.
#   kit_run_test.sh KIT WEBATM MODULE
set -u
kit=$1 webatm=$2 module=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kit-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v pcscd > /dev/null || [ -x /usr/sbin/pcscd ] || { echo "SKIP: pcscd is not installed"; exit 77; }
if [ "$(id -u)" != 0 ] && ! unshare -rm true 2> /dev/null; then echo "SKIP: no mount namespace here"; exit 77; fi

# The session, inside the kit: a card, its number, then pulled out and put back.
out=$("$kit" run --allow https://bank.test:8443 -- env WEBATM="$webatm" MODULE="$module" KIT="$kit" \
      bash "$here/kit_session.sh" 2>&1)
status=$?
[ $status = 0 ] || fail "the session exited $status"
expected='readers: Virtual PCD 00 00|Virtual PCD 00 01
card: 9A510000001234567890123400000001
pulled out: N
put back: Y
tcp listeners of pcscd: 0
settings: allow_origin = https://bank.test:8443|pinpad_readers = Virtual PCD *'
[ "$out" = "$expected" ] || fail "the session said:
$out
expected:
$expected"

# Arguments and exit statuses: each line is the arguments, the status, and a
# piece of what the kit says.
while IFS=';' read -r args want said; do
  got=$(eval "\"\$kit\" $args" 2>&1)
  st=$?
  [ "$st" = "$want" ] || fail "webatm-devkit $args: status $st, expected $want ($got)"
  [[ "$got" == *"$said"* ]] || fail "webatm-devkit $args: said \"$got\", expected \"$said\""
done <<'CASES'
run -- sh -c 'exit 7';7;
run --reader-type 4 -- true;2;--reader-type 1|2|3, not "4"
run --profile /nonexistent -- true;2;card profile /nonexistent: not readable
run --allow;2;--allow ORIGIN
run;2;no command
card insert;2;no kit runs here
bogus;2;unknown command "bogus"
CASES
# An ordinary reader: no reader counts as a PIN-pad one.
out=$("$kit" run --reader-type 1 -- sh -c 'grep -x "pinpad_readers =" "$KELWEBATM_CONFIG"' 2>&1) ||
  fail "reader type 1 keeps the PIN-pad readers: $out"

left=$(find "$work" -mindepth 1 -maxdepth 1 -name 'webatm-devkit.*' | wc -l)
[ "$left" = 0 ] || fail "the kit left $left folder(s) behind"
[ $failures = 0 ] && echo PASS
exit $((failures > 0))
