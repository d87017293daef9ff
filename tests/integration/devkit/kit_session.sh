#!/bin/bash
# Runs inside webatm-devkit run: prints what a session saw, one fact a line.
set -u
ask() { printf '%s\n' "$@" | "$WEBATM" --module "$MODULE" 2> /dev/null; }
# ReaderInsert of reader 0, once pcscd has seen the card change (a second at most).
insert_state() {
  local want=$1 got i
  for i in $(seq 1 50); do
    got=$(ask "mth ConnectDriver" 'set ReaderName "Virtual PCD 00 00"' "mth CheckCardInsert" "get ReaderInsert" | tail -1)
    [ "$got" = "$want" ] && break
    sleep 0.02
  done
  echo "$got"
}
echo "readers: $(ask "mth ConnectDriver" "mth ListReadersName" "get Reader0" "get Reader1" | tail -2 | paste -sd'|')"
echo "card: $(ask "mth ConnectDriver" 'set ReaderName "Virtual PCD 00 00"' "mth ConnectCard" "mth ReadBasicData" "get CardNo" | tail -1)"
"$KIT" card remove > /dev/null
echo "pulled out: $(insert_state N)"
"$KIT" card insert > /dev/null
echo "put back: $(insert_state Y)"
# The kit's own pcscd (another one, with vpcd, may run beside it).
tcp=$(ss -Htlnp 2> /dev/null | grep -c "pid=$(cat "$WEBATM_DEVKIT_DIR/pcscd.pid"),")
echo "tcp listeners of pcscd: $tcp"
echo "settings: $(grep -E '^(allow_origin|pinpad_readers)' "$KELWEBATM_CONFIG" | paste -sd'|')"
