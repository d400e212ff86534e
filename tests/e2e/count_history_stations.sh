#!/usr/bin/env bash
# Stations scanning different lines at once: every scan has its entry, and
# no two entries have one number (on the server the stations do not wait
# for each other's lines, so two can reach for the same next number).
#   count_history_stations.sh PROGRAM SOURCE WORK sqlite|postgres
set -u
program=$1 source=$2 work=$3 driver=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work/data"
db=()
if [ "$driver" = postgres ]; then
  use_test_schema hs
fi
"$program" "${db[@]}" --data "$work/data" import "$source/tests/e2e/scan_lines.csv" >/dev/null 2>&1 || fail "import"
pids=() s=0
for sku in A-100 A-200 B-300 C-500 A-100 A-200 B-300 C-500; do
  s=$((s + 1))
  mkdir -p "$work/station$s"
  for _ in $(seq 200); do echo "$sku"; done > "$work/station$s/scans.txt"
  data=$work/data
  [ "$driver" = postgres ] && data=$work/station$s
  "$program" "${db[@]}" --data "$data" scan "$work/station$s/scans.txt" > "$work/station$s/log" 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || fail "a station did not count every scan: $(grep -h 'not counted' "$work"/station*/log | head -3)"; done
"$program" "${db[@]}" --data "$work/data" history "$work/history.csv" >/dev/null || fail "history"
entries=$(grep -c ',Scan,' "$work/history.csv")
numbers=$(tail -n +2 "$work/history.csv" | cut -d, -f1 | sort -u | wc -l)
rows=$(($(wc -l < "$work/history.csv") - 1))
echo "$driver: 8 stations x 200 scans of 4 lines: $entries Scan entries, $numbers numbers for $rows entries"
[ "$entries" -eq 1600 ] || fail "$entries Scan entries for 1600 scans"
[ "$numbers" -eq "$rows" ] || fail "entries share numbers"
exit 0
