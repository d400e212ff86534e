#!/usr/bin/env bash
# Every change of a count line has exactly one entry in the count history,
# with the right action, values, station and user: a scripted run (a list's
# in-place save, two scans and an undo, a form's insert, change and delete)
# and an import into a file with lines, then "rud-erez history".
#   count_history.sh PROGRAM SOURCE WORK sqlite|postgres
set -u
program=$1 source=$2 work=$3 driver=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work/data"
db=()
if [ "$driver" = postgres ]; then
  use_test_schema hist
fi
run() { "$program" "${db[@]}" --data "$work/data" "$@"; }
run import "$source/tests/e2e/count_lines.csv" >/dev/null 2>&1 || fail "import"
run --headless --script "$source/tests/e2e/count_history_changes.steps" || fail "the scripted changes"
printf 'SortNumber,SKU,Description,NewOnHand\n300,X-300,Found on the floor,2\n310,X-310,Found behind,3.5\n' \
  > "$work/found.csv"
run import "$work/found.csv" >/dev/null 2>&1 || fail "import into a file with lines"

run history "$work/history.csv" >/dev/null || fail "history"
tr -d '\r' < "$work/history.csv" > "$work/history.txt"
[ "$(head -n 1 "$work/history.txt")" = \
  "Sequence,Time,Station,User,Action,SortNumber,SKU,Old New On Hand,New New On Hand,Change" ] ||
  fail "header: $(head -n 1 "$work/history.txt")"
# Action to Change, one line per entry, oldest first.
cut -d, -f5- "$work/history.txt" | tail -n +2 > "$work/got.txt"
today=$(date +%Y-%m-%d)  # the day a new line is counted on, as the form dates it
cat > "$work/want.txt" <<WANT
Import,,,,,Import: 20 lines from count_lines.csv
Edit,20,S-002,0.00,15.00,New Date: (none) -> $today; Scan In: (blank) -> M
Scan,30,S-003,15.00,16.00,S-003 +1
Scan,30,S-003,16.00,17.00,S-003 +1
Undo Scan,30,S-003,17.00,16.00,S-003 -1
Insert,201,N-100,0.00,4.00,New Date: (none) -> $today; SKU: (blank) -> N-100; Description: (blank) -> New washer; Scan In: (blank) -> M
Change,40,S-004,0.00,0.00,Description: Item number 4 -> Washer 8mm
Delete,50,S-005,0.00,0.00,
Import,300,X-300,0.00,2.00,from found.csv
Import,310,X-310,0.00,3.50,from found.csv
WANT
diff "$work/want.txt" "$work/got.txt" >&2 || fail "the entries are not one per change as made"
# Sequence numbers from 1 up, every one a time in UTC, and this station
# and its user on every entry.
awk -F, -v host="$(hostname)" -v user="$(id -un)" 'NR > 1 {
  if ($1 != NR - 1) { print "sequence " $1 " on entry " NR - 1; bad = 1 }
  if ($2 !~ /^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9][0-9][0-9]Z$/) { print "time " $2; bad = 1 }
  if ($3 != host || $4 != user) { print "station " $3 " user " $4; bad = 1 }
} END { exit bad }' "$work/history.txt" >&2 || fail "sequence, time, station or user"
# --sku and --since choose entries; a day that is no day is refused.
run history - --sku s-003 2>/dev/null | tail -n +2 | cut -d, -f5 | tr -d '\r' | tr '\n' ' ' > "$work/sku.txt"
[ "$(cat "$work/sku.txt")" = "Scan Scan Undo Scan " ] || fail "--sku: $(cat "$work/sku.txt")"
[ "$(run history - --since 2999-01-01 2>/dev/null | wc -l)" -eq 1 ] || fail "--since a day to come"
[ "$(run history - --since 2000-01-01 2>/dev/null | wc -l)" -eq 11 ] || fail "--since a day gone"
run history - --since 2027-02-30 >/dev/null 2>"$work/err" && fail "--since a day that is none"
grep -q "YYYY-MM-DD" "$work/err" || fail "no reason: $(cat "$work/err")"
echo "$driver: $(($(wc -l < "$work/got.txt"))) entries, one per change"
exit 0
