#!/bin/bash
# The shipped test vectors are what a session against the virtual card gives
# today: regenerated here, they must not drift.
#   vectors_test.sh KIT WEBATM MODULE SHIPPED
set -u
kit=$1 webatm=$2 module=$3 shipped=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vectors-test.XXXXXX")
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb"; rm -rf "$work"' EXIT
export TMPDIR=$work
command -v pcscd > /dev/null || [ -x /usr/sbin/pcscd ] || { echo "SKIP: pcscd is not installed"; exit 77; }
# A display of its own: the PIN-pad windows of other tests' scripted
# customers on a shared one must not meet these.
# Its number by the lock file Xvfb makes (-displayfd makes none, and would
# meet a run in another network namespace on :0).
if command -v Xvfb > /dev/null && command -v xdpyinfo > /dev/null; then
  for n in $(seq 290 389); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 1 100); do
      kill -0 "$xvfb" 2> /dev/null || break
      xdpyinfo -display ":$n" > /dev/null 2>&1 && { export DISPLAY=:$n; break 2; }
      sleep 0.05
    done
    kill "$xvfb" 2> /dev/null
    xvfb=""
  done
  [ -n "$xvfb" ] || { echo "FAIL: no Xvfb display could start"; exit 1; }
elif [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: no display and no Xvfb"
  exit 77
fi
"$here/../../../devkit/vectors/make-vectors.sh" "$kit" "$webatm" "$module" > "$work/now.json" || { echo "FAIL: make-vectors.sh"; exit 1; }
if ! diff -u "$shipped" "$work/now.json"; then
  echo "FAIL: the vectors drifted (if the change is meant: devkit/vectors/make-vectors.sh ... > $shipped)"
  exit 1
fi
echo PASS
