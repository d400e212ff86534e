#!/usr/bin/env bash
# A shortcut typed ahead waits its turn: rounds of a quantity, Down and
# Enter typed as real key events (xdotool) into a list's quantity editor,
# faster than the program shows its "You Should See This" boxes, and then
# F1, the help's shortcut.  The help may open only once every key before
# it has done its work: when its window shows, every round is counted, on
# its own line.  Run under with_desktop.sh.
#   type_ahead_shortcut.sh PROGRAM WORK
set -u
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work/data" "$work/shots"
fail() { echo "FAIL: $*" >&2; exit 1; }
rounds=20

{ echo "SortNumber,SKU,Description,PartNumber,Vendor,Department,UserDef,OldOnHand,NewOnHand"
  for i in $(seq 25); do printf '%d,T-%02d,Line %d,P-%02d,V%02d,%d,U%02d,1,0\n' $((i * 10)) "$i" "$i" "$i" "$i" "$i" "$i"; done
} > "$work/lines.csv"
"$program" --data "$work/data" import "$work/lines.csv" >/dev/null 2>&1 || fail "import"

cat > "$work/type.script" <<SCRIPT
menu "&File" "Standard EIP Browse"
window "Physical Inventory Listing"
click ?BROWSE:1 row 1
click "&Edit Quantity"
pause 30000
SCRIPT
ready=$work/shots/line-004.png  # the picture after the edit started
RUD_SCRIPT_SHOTS=$work/shots "$program" --data "$work/data" --script "$work/type.script" > "$work/out" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
for _ in $(seq 600); do [ -e "$ready" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
[ -e "$ready" ] || fail "the edit did not start: $(cat "$work/out")"

keys=()
for i in $(seq $rounds); do
  for digit in $(echo "$i" | grep -o .); do keys+=("$digit"); done
  keys+=(Down Return)
done
keys+=(F1)
xdotool key --delay 5 "${keys[@]}" || fail "xdotool"
help=""
for _ in $(seq 300); do
  help=$(xdotool search --onlyvisible --name "^RUD Erez Help$" 2>/dev/null | head -n 1)
  [ -n "$help" ] && break
  sleep 0.02
done
[ -n "$help" ] || fail "F1 did not open the help"
# What the file holds the moment the help shows.
"$program" --data "$work/data" export "$work/at_help.csv" >/dev/null 2>&1 || fail "export"
import -window root "$work/help.png" 2>/dev/null
counted() {
  awk -F, -v rounds=$rounds '{ sub(/\r$/, "") }
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    { n = substr($col["PID:SKU"], 3) + 0
      want = n <= rounds ? sprintf("%d.00", n) : "0.00"; mark = n <= rounds ? "M" : ""
      if ($col["PID:NEWONHAND"] != want || $col["PID:SCANNED"] != mark)
        printf "%s has %s %s (want %s %s); ", $col["PID:SKU"], $col["PID:NEWONHAND"], $col["PID:SCANNED"], want, mark }' "$1"
}
wrong=$(counted "$work/at_help.csv")
[ -z "$wrong" ] || fail "the help opened ahead of the keys typed before F1: $wrong"

# Esc closes the help, and Esc again leaves the next row's editor.
xdotool windowactivate --sync "$help" key Escape 2>/dev/null || fail "no Esc for the help"
for _ in $(seq 100); do xdotool search --onlyvisible --name "^RUD Erez Help$" >/dev/null 2>&1 || break; sleep 0.05; done
xdotool search --onlyvisible --name "^RUD Erez Help$" >/dev/null 2>&1 && fail "Esc did not close the help"
sleep 0.5
xdotool key Escape
wait $pid; status=$?
trap - EXIT
[ $status -eq 0 ] || fail "the script: $(cat "$work/out")"
exit 0
