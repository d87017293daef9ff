#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR [SECONDS]: every fuzz target of BUILD_DIR/fuzz for
# SECONDS (default 20) on a copy of its seed corpus, side by side. Prints
# each target's executions; fails when a target found a fault (its input is
# kept in BUILD_DIR/fuzz/runs/<target>/).
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
runs=$build/fuzz/runs
rm -rf "$runs"
mkdir -p "$runs"
# The renderer target's other thread makes each input's memory balance
# differ, so its per-input leak check would run every time; the exit check stays.
declare -A extra=([renderer]=-detect_leaks=0 [bridge]=-max_len=80000)
pids=()
targets=()
for seeds in "$here"/corpus/*/; do
  t=$(basename "$seeds")
  exe=$build/fuzz/${t}_fuzz
  [ -x "$exe" ] || { echo "fuzz: $t: not built" >&2; exit 1; }
  mkdir -p "$runs/$t/corpus"
  cp "$seeds"* "$runs/$t/corpus/"
  (cd "$runs/$t" && exec "$exe" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
     ${extra[$t]:-} -artifact_prefix="$runs/$t/" corpus > /dev/null 2> log) &
  pids+=($!)
  targets+=("$t")
done
failed=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    printf '%-14s %12s executions in %s s\n' "$t" \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$t/log")" "$seconds"
  else
    failed=1
    echo "fuzz: $t found a fault:"
    grep -E 'ERROR|SUMMARY|Test unit written' "$runs/$t/log" | head -5
    grep -B2 -A30 -m1 'ERROR' "$runs/$t/log" | head -60
  fi
done
exit $failed
