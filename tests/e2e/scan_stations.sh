#!/usr/bin/env bash
# Many stations scanning one item at once: N processes of `scan`, each with
# SCANS scans of the same SKU, end exactly N x SCANS higher, none refused.
#   scan_stations.sh PROGRAM SOURCE WORK sqlite|postgres [N [SCANS]]
# On "postgres" every station uses a fresh schema of the test server
# (tools/with-postgres); on "sqlite" they share one data folder.
set -u
program=$1 source=$2 work=$3 driver=$4 stations=${5:-16} scans=${6:-500}
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work/data"
db=()
if [ "$driver" = postgres ]; then
  use_test_schema st
fi
"$program" "${db[@]}" --data "$work/data" import "$source/tests/e2e/scan_lines.csv" >/dev/null || fail "import"
for i in $(seq "$scans"); do echo B-300; done > "$work/burst.txt"

pids=()
for s in $(seq "$stations"); do
  mkdir -p "$work/station$s"
  # Each station its own settings and log; the count lines are shared.
  data=$work/data
  [ "$driver" = postgres ] && data=$work/station$s
  "$program" "${db[@]}" --data "$data" scan "$work/burst.txt" > "$work/station$s/log" 2>&1 &
  pids+=($!)
done
refused=0
for s in $(seq "$stations"); do
  wait "${pids[$((s - 1))]}" || { refused=1; echo "station $s:" >&2; grep -v '^scan: ' "$work/station$s/log" | head -5 >&2; }
done
"$program" "${db[@]}" --data "$work/data" export "$work/out.csv" >/dev/null || fail "export"
after=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
                 $col["PID:SKU"] == "B-300" { print $col["PID:NEWONHAND"] }' "$work/out.csv")
want=$((stations * scans)).00
echo "$driver: $stations stations x $scans scans of B-300: New On Hand $after (want $want)"
[ "$refused" -eq 0 ] || fail "some scans were not counted"
[ "$after" = "$want" ] || fail "$stations stations: B-300 is $after, not $want"
# The count history has one Scan entry per scan, and they add up to the line.
"$program" "${db[@]}" --data "$work/data" history "$work/history.csv" --sku B-300 >/dev/null || fail "history"
read -r entries sum < <(awk -F, '$5 == "Scan" { n++; s += $9 - $8 } END { printf "%d %.2f\n", n, s }' "$work/history.csv")
[ "$entries" -eq $((stations * scans)) ] && [ "$sum" = "$want" ] ||
  fail "the history has $entries Scan entries adding up to $sum, for $want"
exit 0
