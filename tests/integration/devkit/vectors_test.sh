#!/bin/bash
# The shipped test vectors are what a session against the virtual card gives
# today: regenerated here, they must not drift.
#   vectors_test.sh KIT WEBATM MODULE HOST SHIPPED
set -u
kit=$1 webatm=$2 module=$3 host=$4 shipped=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vectors-test.XXXXXX")
. "$here/own_display.sh"
trap 'stop_own_display; rm -rf "$work"' EXIT
export TMPDIR=$work
command -v pcscd > /dev/null || [ -x /usr/sbin/pcscd ] || { echo "SKIP: pcscd is not installed"; exit 77; }
start_own_display
"$here/../../../devkit/vectors/make-vectors.sh" "$kit" "$webatm" "$module" "$host" > "$work/now.json" || { echo "FAIL: make-vectors.sh"; exit 1; }
if ! diff -u "$shipped" "$work/now.json"; then
  echo "FAIL: the vectors drifted (if the change is meant: devkit/vectors/make-vectors.sh ... > $shipped)"
  exit 1
fi
echo PASS
