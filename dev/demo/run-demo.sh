#!/bin/bash
# Opens the demo bank page in the browser host against the virtual card and
# runs the road of one transfer: reader, card data, login TAC, then a
# transfer whose TAC the card computes after the customer has confirmed on
# the reader; prints the TAC and the sealed values, and checks the seals as
# the bank's server would. Then the card's TAC log after a PIN verification,
# and an application whose window's confirm button is clicked (xdotool) and
# whose TAC the bank side checks too.
#
#   run-demo.sh BUILD_DIR [--manual] [--profile NAME] [--timeout S] [--reader-type 2|3]
#
# BUILD_DIR holds the targets browser-host, kelwebatm, vcard and
# pcsc-wait-readers. The page is served as https://webatm.bank.example/.
# Without a pcscd that lists "Virtual PCD 00 00" the script runs itself under
# devkit/services/with-pcscd.sh; without an X display, under xvfb-run -a.
# --manual opens the page without ?auto=1 and without a time limit, for a
# person to start with its button (on a real display). --profile picks the virtual
# card's profile (default: default). Settings: $KELWEBATM_CONFIG, else
# config/plugin.conf.demo. When the settings carry a key pool and a session
# key head, the script plays the bank's server: it picks a key index (nono)
# and hands the page a session key encrypted under that master key, so the
# page can get a login TAC and make a transfer. --reader-type: 2 (default)
# the virtual card's PIN pad types the PIN and confirms, no clicks needed;
# 3 the page hands over the PIN and the pad only confirms. With --manual the
# page's own choice (reader type 1 included) is the person's. The session
# key, the key index and the PIN are never printed.
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
origin=https://webatm.bank.example/
reader="Virtual PCD 00 00"

die() { echo "run-demo: $*" >&2; exit 3; }
usage() { sed -n '2,26s/^# \{0,1\}//p' "$0"; }

[ $# -ge 1 ] || { usage; exit 3; }
case "$1" in -h|--help) usage; exit 0 ;; esac
build=$(cd "$1" 2>/dev/null && pwd) || die "no build directory $1"
shift
options=("$@")  # for running this script again under pcscd or Xvfb
manual=0 profile=default timeout=30 reader_type=2
while [ $# -gt 0 ]; do
  case "$1" in
    --manual) manual=1 ;;
    --profile) [ $# -ge 2 ] || die "--profile NAME"; profile=$2; shift ;;
    --timeout) [ $# -ge 2 ] || die "--timeout SECONDS"; timeout=$2; shift ;;
    --reader-type)
      [ $# -ge 2 ] || die "--reader-type 2|3"
      case "$2" in 2|3) reader_type=$2 ;; *) die "--reader-type 2|3 (type 1 needs a person: --manual)" ;; esac
      shift ;;
    *) die "unknown argument $1" ;;
  esac
  shift
done

host=$build/dev/browser-host/browser-host
module=$build/plugin/libkelwebatm.so
vcard=$build/devkit/vcard/vcard
waiter=$build/devkit/services/pcsc-wait-readers
bank=$build/devkit/bank/webatm-devkit-bank
for f in "$host" "$module" "$vcard" "$waiter"; do
  [ -e "$f" ] || die "$f is missing: cmake --build $build --target browser-host kelwebatm vcard pcsc-wait-readers"
done
case "$profile" in */*) profile_file=$profile ;; *) profile_file=$repo/devkit/vcard/profiles/$profile.conf ;; esac
[ -r "$profile_file" ] || die "no card profile $profile_file"

# Services first: pcscd with the vpcd readers, then an X display.
if ! "$waiter" --quiet --timeout 1500 "$reader"; then
  [ -z "${RUN_DEMO_UNDER_PCSCD:-}" ] || die "pcscd does not list \"$reader\""
  export RUN_DEMO_UNDER_PCSCD=1 PCSC_WAIT_READERS=$waiter
  exec "$repo/devkit/services/with-pcscd.sh" "$0" "$build" "${options[@]}"
fi
if [ -z "${DISPLAY:-}" ]; then
  [ -z "${RUN_DEMO_UNDER_XVFB:-}" ] || die "xvfb-run gave no display"
  command -v xvfb-run > /dev/null || die "no DISPLAY and no xvfb-run (apt-get install xvfb xauth)"
  export RUN_DEMO_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "${options[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/run-demo.XXXXXX") || die "mktemp failed"
# Qt wants a private runtime folder; without one it says so on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime" && export XDG_RUNTIME_DIR=$work/runtime
fi
vcard_pid=""
cleanup() {
  if [ -n "$vcard_pid" ] && kill -0 "$vcard_pid" 2>/dev/null; then
    # Opening the FIFO blocks while nobody reads it: bounded, then the hard way.
    timeout 2 sh -c 'echo quit > "$1"' sh "$work/card" 2>/dev/null || kill "$vcard_pid" 2>/dev/null
    wait "$vcard_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${KELWEBATM_CONFIG:-}" ]; then
  if [ -r "$repo/config/plugin.conf.demo" ]; then
    export KELWEBATM_CONFIG=$repo/config/plugin.conf.demo
  else
    printf 'allow_domain = bank.example\n' > "$work/plugin.conf"
    export KELWEBATM_CONFIG=$work/plugin.conf
  fi
fi

# value NAME: the trimmed value of NAME in the settings file.
setting() {
  awk -v name="$1" '
    /^[ \t]*#/ { next }
    { eq = index($0, "="); if (!eq) next
      k = substr($0, 1, eq - 1); v = substr($0, eq + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", k); gsub(/^[ \t]+|[ \t\r]+$/, "", v)
      if (k == name) { print v; exit } }' "$KELWEBATM_CONFIG"
}

# The bank server's half of a session, by the developer kit's checks: the key
# index picks 16 characters of the pool; the session key (the head plus 13
# more characters) is encrypted under them.
query=""
field() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }  # NAME: its text in a one-line JSON answer
head=$(setting session_key_head)
nono=017123456789321654987111222333444555666777888999
plain="${head}DEMO-SESSION1"
plain=${plain:0:16}
if [ -x "$bank" ] && wrapped=$("$bank" session-key <<< "{\"settings\":\"$KELWEBATM_CONFIG\",\"nono\":\"$nono\",\"sessionKey\":\"$plain\"}"); then
  session_key=$(field encryptedSessionKey <<< "$wrapped")
  [ ${#session_key} -eq 32 ] && query="&nono=$nono&SessionKey=$session_key"
else
  plain=""
  echo "run-demo: no login TAC: ${wrapped:-$bank is not built}" >&2
fi

# The page with the page library beside it.
mkdir "$work/site" && cp "$here/index.html" "$here/demo.js" "$here/demo_page.js" "$here/demo.css" \
  "$repo/web/page-library/kelwebatm-bridge.js" "$work/site/" || die "the demo page cannot be copied"

# The card: in the reader until we quit it.
mkfifo "$work/card" || die "mkfifo failed"
"$vcard" --profile "$profile_file" --control "$work/card" < /dev/null > "$work/vcard.log" 2>&1 &
vcard_pid=$!
# It says "inserted" once the reader has asked for the card, or ends within
# seconds saying why not; the bound only guards a hung one.
for _ in $(seq 1 300); do
  grep -q '^inserted' "$work/vcard.log" && break
  kill -0 "$vcard_pid" 2>/dev/null || { cat "$work/vcard.log" >&2; die "the virtual card did not start"; }
  sleep 0.1
done
grep -q '^inserted' "$work/vcard.log" || die "the virtual card did not get into \"$reader\""

# tell LINE: one command to the card, bounded (opening the FIFO blocks while nobody reads it).
tell() { timeout 2 sh -c 'echo "$1" > "$2"' sh "$1" "$work/card"; }

# The customer at the reader: the card's own PIN, typed on the pad after a
# moment, then the transaction confirmed on the reader.
pin=$(awk -F= '/^[ \t]*pin[ \t]*=/ { gsub(/[ \t\r]/, "", $2); print $2; exit }' "$profile_file")
pin=${pin:-1234}
tell "pinpad $pin 1500" > /dev/null && tell "pinpad-confirm yes 1000" > /dev/null || die "the virtual card takes no commands"

transfer_query="&readerType=$reader_type&ServerDateTime=$(date +%Y%m%d%H%M%S)"
[ "$reader_type" = 3 ] && transfer_query+="&pin=$pin"
url="${origin}?auto=1&apply=1${query}${transfer_query}"
[ $manual -eq 1 ] && { url="${origin}?apply=1${query}"; timeout=0; }
echo "run-demo: ${url%%\?*} (settings $KELWEBATM_CONFIG, card $profile, reader type $reader_type)"
[ $manual -eq 1 ] && echo "run-demo: the card takes commands here: echo remove > $work/card (pull it out), echo insert > $work/card (put it back)"
# The customer confirms the application window ("請確認", 300 x 250, confirm
# button centred 115, 200 from the top left) when it comes.
clicker=""
if [ $manual -eq 0 ] && command -v xdotool > /dev/null && command -v xwininfo > /dev/null; then
  (
    for _ in $(seq 1 300); do
      # Our windows by their WM_CLASS, the title from _NET_WM_NAME: both are
      # the same in every locale, unlike what --name reads.
      id=""
      for w in $(xdotool search --onlyvisible --class '^KelWebAtm$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "請確認" ] && { id=$w; break; }
      done
      if [ -n "$id" ]; then
        sleep 1
        x=$(xwininfo -id "$id" | awk '/Absolute upper-left X:/ { print $4 }')
        y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y:/ { print $4 }')
        xdotool mousemove $((x + 115)) $((y + 200)) click 1
        exit 0
      fi
      sleep 0.2
    done
  ) &
  clicker=$!
fi
# The module prints its page URL without a line feed: give it a line of its
# own. Its standard error is kept too: the module's settings report is there.
exec {errors}> >(tee "$work/host.err" >&2)
errors_pid=$!
"$host" --plugin-dir "$(dirname "$module")" --map "$origin=$work/site" --timeout "$timeout" "$url" 2>&"$errors" |
  sed -u -E 's/^console: //' | grep --line-buffered -v '^RESULT {' | tee "$work/page.log"
status=${PIPESTATUS[0]}
[ -n "$clicker" ] && kill "$clicker" 2>/dev/null
exec {errors}>&-
wait "$errors_pid" 2>/dev/null

# A page the module refused for its settings: say what the module found wrong with them.
if grep -q '(5004)' "$work/page.log"; then
  status=1
  echo
  if grep -q '^kel-webatm: settings' "$work/host.err"; then
    echo "run-demo: the module refused the page (5004); its report on the settings:"
    grep '^kel-webatm: settings' "$work/host.err" | sed 's/^/run-demo:   /'
  else
    echo "run-demo: the module refused the page (5004): $origin is not in the allow_domain of $KELWEBATM_CONFIG"
  fi
fi

# The bank's side of the transfer, by the developer kit's checks.
result() { # NAME: its value in the page's transfer result
  awk -v name="$1" '/^transfer result:/ { on = 1; next } on && $1 == name && $2 == "=" { print $3; exit }' "$work/page.log"
}
tac=$(result TAC)
if [ -n "$tac" ] && [ -n "${plain:-}" ]; then
  account=$(awk '$1 == "AccountNo" && $2 == "=" { print $3; exit }' "$work/page.log")
  echo
  echo "run-demo: the transfer's TAC $tac, card sequence number $(result IccSeqNo)"
  verdict=$("$bank" check-transaction <<< "{\"sessionKey\":\"$plain\",\"AccountNo\":\"$account\",\"TAC\":\"$tac\",
      \"SessionTAC\":\"$(result SessionTAC)\",\"EncOutAccountNo\":\"$(result EncOutAccountNo)\"}")
  for name in EncOutAccountNo SessionTAC; do
    case "$verdict" in
      *'"ok":true'*) echo "run-demo: bank side: $name checks" ;;
      *"\"$name\""*) echo "run-demo: bank side: $name does NOT check"; status=1 ;;
      *'"error"'*) echo "run-demo: bank side: $verdict"; status=1; break ;;
      *) echo "run-demo: bank side: $name checks" ;;
    esac
  done
  # The application's TAC: the MAC of the whole values text the page passed.
  apply_tac=$(awk '/^DoApplyTAC -> 0/ { on = 1; next } on && $1 == "TAC" && $2 == "=" { print $3; exit }' "$work/page.log")
  if [ -n "$apply_tac" ]; then
    first_account=$(awk '$1 == "AccountNo0" && $2 == "=" { print $3; exit }' "$work/page.log")
    if "$bank" check-apply <<< "{\"sessionKey\":\"$plain\",\"values\":\"ATM-APPLY-01${first_account:+&$first_account}\",\"TAC\":\"$apply_tac\"}" > /dev/null; then
      echo "run-demo: bank side: the application's TAC checks"
    else
      echo "run-demo: bank side: the application's TAC does NOT check"; status=1
    fi
  fi
fi
exit "$status"
