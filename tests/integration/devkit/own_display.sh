# shellcheck shell=bash
# Sourced: an Xvfb display of the test's own in DISPLAY (the plug-in's
# windows of other tests' customers on a shared one must not meet these),
# stopped by stop_own_display. Its number by the lock file Xvfb makes
# (-displayfd makes none, and would meet a run in another network namespace
# on :0). Exits 77 with no Xvfb and no display.
own_display_pid=""
start_own_display() {
  if command -v Xvfb > /dev/null && command -v xdpyinfo > /dev/null; then
    local n
    for n in $(seq 290 389); do
      [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
      own_display_pid=$!
      for _ in $(seq 1 100); do
        kill -0 "$own_display_pid" 2> /dev/null || break
        # Answered by ours: the lock holds its pid (two tests may try one number at once).
        if xdpyinfo -display ":$n" > /dev/null 2>&1; then
          [ "$(tr -d ' \n' < "/tmp/.X$n-lock" 2> /dev/null)" = "$own_display_pid" ] && { export DISPLAY=:$n; return 0; }
          break
        fi
        sleep 0.05
      done
      kill "$own_display_pid" 2> /dev/null
      own_display_pid=""
    done
    echo "FAIL: no Xvfb display could start"
    exit 1
  elif [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no display and no Xvfb"
    exit 77
  fi
}
stop_own_display() { [ -z "$own_display_pid" ] || kill "$own_display_pid" 2> /dev/null; }
