#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR [SECONDS]: every fuzz target of BUILD_DIR/fuzz for
# SECONDS (default 20) on a copy of its seed corpus, as many side by side as
# there are cores to run on (KELWEBATM_JOBS, else nproc: the affinity mask).
# Prints each target's executions; fails when a target found a fault (its
# input is kept in BUILD_DIR/fuzz/runs/<target>/).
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
jobs=${KELWEBATM_JOBS:-$(nproc 2>/dev/null || echo 2)}
declare -A target_of=() status_of=()
# Waits for one running target and keeps its exit status.
reap() {
  local pid rc=0
  wait -n -p pid "${!target_of[@]}" || rc=$?
  status_of[${target_of[$pid]}]=$rc
  unset "target_of[$pid]"
}
targets=()
for seeds in "$here"/corpus/*/; do
  t=$(basename "$seeds")
  exe=$build/fuzz/${t}_fuzz
  [ -x "$exe" ] || { echo "fuzz: $t: not built" >&2; exit 1; }
  mkdir -p "$runs/$t/corpus"
  cp "$seeds"* "$runs/$t/corpus/"
  while [ ${#target_of[@]} -ge "$jobs" ]; do reap; done
  (cd "$runs/$t" && exec "$exe" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
     ${extra[$t]:-} -artifact_prefix="$runs/$t/" corpus > /dev/null 2> log) &
  target_of[$!]=$t
  targets+=("$t")
done
while [ ${#target_of[@]} -gt 0 ]; do reap; done
failed=0
for t in "${targets[@]}"; do
  if [ "${status_of[$t]}" -eq 0 ]; then
    printf '%-14s %12s executions in %s s\n' "$t" \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$t/log")" "$seconds"
  else
    failed=1
    echo "fuzz: $t found a fault:"
    grep -E 'ERROR|SUMMARY|Test unit written' "$runs/$t/log" | head -5 || true
    grep -B2 -A30 -m1 'ERROR' "$runs/$t/log" | head -60 || true
  fi
done
exit $failed
