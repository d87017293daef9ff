#!/bin/bash
# The kit's customer at the plug-in's own window, on an ordinary reader: a
# transfer through webatm inside the kit while `webatm-devkit window ...`
# pulls the card, confirms, cancels or lets the countdown run out, on the
# real renderer's window.
#   kit_windows_test.sh KIT WEBATM MODULE
set -u
kit=$1 webatm=$2 module=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kit-windows-test.XXXXXX")
. "$here/own_display.sh"
trap 'stop_own_display; rm -rf "$work"' EXIT
export TMPDIR=$work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v pcscd > /dev/null || [ -x /usr/sbin/pcscd ] || { echo "SKIP: pcscd is not installed"; exit 77; }
if [ "$(id -u)" != 0 ] && ! unshare -rm true 2> /dev/null; then echo "SKIP: no mount namespace here"; exit 77; fi
start_own_display

# Inside the kit: the customer's commands beside one transfer; what the
# transfer answered, then what the customer was told.
cat > "$work/transfer.sh" <<'INSIDE'
#!/bin/bash
s=$("$KIT" bank session-key <<< '{}')
value() { sed "s/.*\"$1\":\"\\([0-9A-F]*\\)\".*/\\1/" <<< "$s"; }
(eval "$CUSTOMER") > "$TMPDIR/customer.log" 2>&1 &
case $WHAT in
  transfer) steps=("mth SetReaderType 1" "set PCode 2500" "set Amount 1500" "set FdId 12345678" "set FdChkCode 87654321"
                   "set ServerDateTime 20240501093000" "set AccountNo 0050123456789012" "set InBankNo 00800000"
                   "set InAccountNo 0080444455556666" "mth DoTransferTAC 1234" "get ErrorInfo"); read=1 ;;
  input) steps=("mth DoInput" "get Value" "get ErrorInfo"); read=2 ;;
esac
printf '%s\n' "mth ConnectDriver" 'set ReaderName "Virtual PCD 00 00"' "mth ConnectCard" "mth ReadBasicData" \
  "set nono $(value nono)" "set SessionKey $(value encryptedSessionKey)" "${steps[@]}" |
  "$WEBATM" --module "$MODULE" 2> /dev/null | tail -"$read" | paste -sd'|'
wait
paste -sd'|' "$TMPDIR/customer.log"
INSIDE
chmod +x "$work/transfer.sh"

# What runs (a transfer, or DoInput's keypad); the customer; what the page
# reads last (the transfer's ErrorInfo; the typed Value and ErrorInfo); what the customer is told.
while IFS=';' read -r what customer answer told; do
  out=$(CUSTOMER=$customer "$kit" run --reader-type 1 -- env WHAT="$what" KIT="$kit" WEBATM="$webatm" \
        MODULE="$module" "$work/transfer.sh" 2>&1)
  expected="$answer
$told"
  [ "$out" = "$expected" ] || fail "$what, customer \"$customer\":
$out
expected:
$expected"
done <<'CASES'
transfer;"$KIT" window pull 300 && "$KIT" window confirm;Command successful. (0);pulled out and put back|confirmed: 轉出資料確認
transfer;"$KIT" window cancel 300;User Cancel to do Txn Tac. (5036);cancelled: 轉出資料確認
transfer;"$KIT" window confirm || "$KIT" window timeout;User confirm time out (2nd gen reader input pin). (5037);error: the window stays, its button disabled (pull the card out and put it back first): 轉出資料確認|timed out: 轉出資料確認
input;"$KIT" window type 4711 300;4711|Command successful. (0);typed and confirmed: 輸入資料
transfer;"$KIT" window type 12 || "$KIT" window cancel;User Cancel to do Txn Tac. (5036);error: this window has no keypad: 轉出資料確認|cancelled: 轉出資料確認
input;"$KIT" window cancel;|User Cancel to do Txn Tac. (5036);cancelled: 輸入資料
CASES

# No window to answer, and bad use.
while IFS=';' read -r args want said; do
  got=$(eval "\"\$kit\" $args" 2>&1)
  st=$?
  [ "$st" = "$want" ] || fail "webatm-devkit $args: status $st, expected $want ($got)"
  [[ "$got" == *"$said"* ]] || fail "webatm-devkit $args: said \"$got\", expected \"$said\""
done <<'CASES'
window press;2;window confirm|cancel|timeout|pull|wait [MS]
window confirm soon;2;MS is 0 to 600000 milliseconds, not "soon"
window confirm 1 2;2;window confirm [MS]
window type;2;window type DIGITS [MS]
window type 12a4;2;DIGITS is 1 to 64 of the keys 0 to 9, not "12a4"
window type 1234 soon;2;MS is 0 to 600000 milliseconds, not "soon"
CASES
out=$(env -u DISPLAY "$kit" window confirm 2>&1)
[ $? = 1 ] && [[ "$out" == *"no display"* ]] || fail "without a display: $out"
[ $failures = 0 ] && echo PASS
exit $((failures > 0))
