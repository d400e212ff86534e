#!/usr/bin/env bash
# kill -9 in the middle of saves: a station scanning one item is killed at
# random moments, again and again; afterwards the line and its history
# agree: the Scan entries add up to the line's New On Hand, and the last
# entry ends where the line stands.
#   count_history_crash.sh PROGRAM SOURCE WORK [ROUNDS]
set -u
program=$1 source=$2 work=$3 rounds=${4:-8}
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/data"
run() { "$program" --data "$work/data" "$@"; }
run import "$source/tests/e2e/scan_lines.csv" >/dev/null 2>&1 || fail "import"
for i in $(seq 20000); do echo B-300; done > "$work/burst.txt"
for round in $(seq "$rounds"); do
  "$program" --data "$work/data" scan "$work/burst.txt" > "$work/scan.log" 2>&1 &
  pid=$!
  # Somewhere in the first few hundred scans, a different moment each time.
  sleep "0.$((RANDOM % 6 + 2))$((RANDOM % 10))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
run history "$work/history.csv" >/dev/null || fail "history after the kills"
run export "$work/lines.csv" >/dev/null || fail "export after the kills"
line=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
                $col["PID:SKU"] == "B-300" { print $col["PID:NEWONHAND"] }' "$work/lines.csv")
# Old and New are columns 8 and 9; a change text has no comma here.
read -r scans sum last < <(awk -F, '$7 == "B-300" && $5 == "Scan" { n++; s += $9 - $8; last = $9 }
                                    END { printf "%d %.2f %.2f\n", n, s, last }' "$work/history.csv")
echo "$rounds kills: B-300 at $line, $scans Scan entries adding up to $sum, the last ending at $last"
[ "$scans" -gt 0 ] || fail "no scan was saved before the kills"
[ "$sum" = "$line" ] || fail "the Scan entries add up to $sum, the line holds $line"
[ "$last" = "$line" ] || fail "the last entry ends at $last, the line holds $line"
exit 0
