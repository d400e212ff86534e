#!/usr/bin/env bash
# Runs count_lines_must_show.script on imported count lines and checks
# that the export afterwards differs from the one before in exactly the
# script's changes: two new lines (numbered 201 and 202, marked "M",
# dated today, no old quantity), one description corrected, line 50
# deleted.  Nothing else may change, not even a blank line left behind.
set -u
program=$1 data=$2
here=$(dirname "$0")
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$data" && mkdir -p "$data/files"
"$program" --data "$data/files" import "$here/count_lines.csv" >/dev/null || fail "import"
"$program" --data "$data/files" export "$data/before.csv" >/dev/null || fail "export before"
"$program" --data "$data/files" --headless --script "$here/count_lines_must_show.script" || fail "script"
"$program" --data "$data/files" export "$data/after.csv" >/dev/null || fail "export after"
today=$(date +%F)
{
  tr -d '\r' < "$data/before.csv" | grep -v '^50,' | sed 's/,Item number 3,/,"Item number 3, boxed",/'
  echo "201,0.00,7.00,,$today,,F-100,Found on shelf 3,0.000,,0,,0.00,M"
  echo "202,0.00,2.50,,$today,,F-101,Found in the back room,0.000,,0,,0.00,M"
} > "$data/expected.csv"
# The export ends its lines with CR LF.
tr -d '\r' < "$data/after.csv" > "$data/after.txt"
diff -u "$data/expected.csv" "$data/after.txt" || fail "the export shows other changes than the script's"
exit 0
