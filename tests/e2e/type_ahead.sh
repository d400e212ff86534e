#!/usr/bin/env bash
# Keys typed ahead on the desktop: 50 rounds of a quantity, Down and Enter
# typed as real key events (xdotool) at DELAY ms between keys into a list's
# quantity editor, faster than the program shows its "You Should See This"
# box.  Every count must end on its own line, marked "M": the Enter goes to
# the box, the next quantity to the next row's editor.  Run under
# with_desktop.sh.
#   type_ahead.sh PROGRAM WORK DELAY
set -u
program=$1 work=$2 delay=$3
rm -rf "$work" && mkdir -p "$work/data" "$work/shots"
fail() { echo "FAIL: $*" >&2; exit 1; }
rounds=50

{ echo "SortNumber,SKU,Description,PartNumber,Vendor,Department,UserDef,OldOnHand,NewOnHand"
  for i in $(seq 55); do printf '%d,T-%02d,Line %d,P-%02d,V%02d,%d,U%02d,1,0\n' $((i * 10)) "$i" "$i" "$i" "$i" "$i" "$i"; done
} > "$work/lines.csv"
"$program" --data "$work/data" import "$work/lines.csv" >/dev/null 2>&1 || fail "import"

# The script opens the list and starts the edit of the first row, then
# leaves the keyboard to xdotool for as long as it may need.
cat > "$work/type.script" <<SCRIPT
menu "&File" "Standard EIP Browse"
window "Physical Inventory Listing"
click ?BROWSE:1 row 1
click "&Edit Quantity"
pause 40000
SCRIPT
ready=$work/shots/line-004.png  # the picture after the edit started
RUD_SCRIPT_SHOTS=$work/shots "$program" --data "$work/data" --script "$work/type.script" > "$work/out" 2>&1 &
pid=$!
for _ in $(seq 600); do [ -e "$ready" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.1; done
[ -e "$ready" ] || { kill $pid 2>/dev/null; fail "the edit did not start: $(cat "$work/out")"; }

keys=()
for i in $(seq $rounds); do
  for digit in $(echo "$i" | grep -o .); do keys+=("$digit"); done
  keys+=(Down Return)
done
keys+=(Escape)
xdotool key --delay "$delay" "${keys[@]}" || fail "xdotool"
wait $pid; status=$?
[ $status -eq 0 ] || fail "the script: $(cat "$work/out")"

"$program" --data "$work/data" export "$work/after.csv" >/dev/null || fail "export"
wrong=$(awk -F, -v rounds=$rounds '{ sub(/\r$/, "") }
  NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
  { n = substr($col["PID:SKU"], 3) + 0
    want = n <= rounds ? sprintf("%d.00", n) : "0.00"; mark = n <= rounds ? "M" : ""
    if ($col["PID:NEWONHAND"] != want || $col["PID:SCANNED"] != mark)
      printf "%s has %s %s (want %s %s); ", $col["PID:SKU"], $col["PID:NEWONHAND"], $col["PID:SCANNED"], want, mark }' \
  "$work/after.csv")
[ -z "$wrong" ] || fail "at $delay ms between keys: $wrong"
exit 0
