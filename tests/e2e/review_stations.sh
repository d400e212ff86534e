#!/usr/bin/env bash
# Two stations on one count: one reviews in its Count Review window while
# the other scans (the scan command); the review follows without input, and
# the reviewer's decision is what the other station's review then says.
#   review_stations.sh PROGRAM WORK [postgres]
set -u
program=$1 work=$2 driver=${3:-sqlite}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work/one" "$work/two"
db=()
if [ "$driver" = postgres ]; then
  use_test_schema rev
  one=$work/one two=$work/two
else
  one=$work/one two=$work/one
fi
"$program" "${db[@]}" --data "$one" import "$here/count_review.csv" >/dev/null || fail "import"
"$program" "${db[@]}" --data "$one" settings --quantity-tolerance 5 >/dev/null || fail "settings"
"$program" "${db[@]}" --data "$one" --headless --script "$here/review_stations/reviewer.script" \
  >"$work/reviewer.out" 2>&1 &
reviewer=$!
sleep 2
printf 'C-500,10\n' > "$work/scans.txt"
"$program" "${db[@]}" --data "$two" scan "$work/scans.txt" >"$work/scan.out" 2>&1 ||
  { cat "$work/scan.out" >&2; fail "the scanning station"; }
wait $reviewer || { cat "$work/reviewer.out" >&2; fail "the reviewing station's script"; }
"$program" "${db[@]}" --data "$two" review "$work/recount.csv" --lines recount >/dev/null || fail "review"
[ "$(tr -d '\r' < "$work/recount.csv" | sed -n 2p | cut -d, -f1,7)" = "C-500,Recount" ] ||
  { cat "$work/recount.csv" >&2; fail "the other station does not see the recount"; }
exit 0
