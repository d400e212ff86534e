#!/usr/bin/env bash
# The review on the command line: settings shown, changed, cleared and
# refused; the review's lines and the adjustments to post before and after
# the review's decisions (made through the Count Review window by a
# headless script) and a recount by scanning; on SQLite, or on the test
# server when run under on_postgres.sh.
#   cli_review.sh [--desktop] PROGRAM SCRIPTS_DIR WORK
# With --desktop the window's script runs on the current display.
set -u
presenter=--headless
if [ "${1:-}" = --desktop ]; then presenter="" && shift; fi
program=$1 scripts=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { "$program" --data "$work/data" "$@"; }
csv() { tr -d '\r' < "$1"; }

run import "$scripts/count_review.csv" >/dev/null || fail "import"
[ "$(run settings)" = "quantity tolerance: 
percent tolerance: 
value tolerance: 
blind count: off" ] || fail "settings of a new count: $(run settings)"

# With no tolerance set, every counted line with a difference is outside.
run review "$work/outside.csv" >/dev/null || fail "review"
[ "$(csv "$work/outside.csv" | cut -d, -f1 | tr '\n' ' ')" = "SKU A-100 B-400 C-500 " ] ||
  fail "outside with no tolerance: $(csv "$work/outside.csv")"

run settings --quantity-tolerance 5 --percent-tolerance 1 --value-tolerance 100 --blind on >/dev/null ||
  fail "settings change"
run settings --percent-tolerance "" >"$work/settings" || fail "settings clear"
[ "$(cat "$work/settings")" = "quantity tolerance: 5.00
percent tolerance: 
value tolerance: 100.00
blind count: on" ] || fail "settings after the change: $(cat "$work/settings")"
for bad in "--quantity-tolerance 1x" "--value-tolerance -3" "--percent-tolerance 1.234" "--blind maybe"; do
  # shellcheck disable=SC2086
  if run settings $bad >/dev/null 2>"$work/err"; then fail "settings $bad was taken"; fi
  [ -s "$work/err" ] || fail "settings $bad says nothing on stderr"
done
[ "$(run settings | head -1)" = "quantity tolerance: 5.00" ] || fail "a refused change changed something"

run review "$work/outside.csv" >/dev/null || fail "review"
[ "$(csv "$work/outside.csv")" = "SKU,Description,Old On Hand,New On Hand,Difference,Value,Status,Counted By
B-400,Washer large,10.00,20.00,10.00,20.00,Counted," ] || fail "outside: $(csv "$work/outside.csv")"
run adjustments "$work/adj.csv" >/dev/null 2>"$work/err" || fail "adjustments"
[ "$(csv "$work/adj.csv")" = "SKU,Part Number,Old On Hand,New On Hand,Difference,Cost,Value
A-100,,5.00,7.00,2.00,0.125,0.25
C-500,,100.00,101.00,1.00,1.000,1.00" ] || fail "adjustments: $(csv "$work/adj.csv")"
grep -q "1 line outside tolerance left out" "$work/err" || fail "adjustments' word on stderr: $(cat "$work/err")"

# The decisions: B-400 sent back for a recount and recounted by scanning,
# C-500 accepted (the window's script); then B-400 accepted.
run settings --quantity-tolerance "" --value-tolerance "" >/dev/null
run $presenter --script "$scripts/count_review.script" >/dev/null || fail "the review script"
run review "$work/all.csv" --lines all >/dev/null || fail "review all"
me="$(hostname) ($(id -un))"
[ "$(csv "$work/all.csv" | sed -n 5p)" = "B-400,Washer large,10.00,4.00,-6.00,-12.00,Accepted,$me" ] ||
  fail "B-400 after its recount: $(csv "$work/all.csv" | sed -n 5p)"
run review "$work/accepted.csv" --lines accepted >/dev/null || fail "review accepted"
[ "$(csv "$work/accepted.csv" | cut -d, -f1 | tr '\n' ' ')" = "SKU B-400 C-500 " ] ||
  fail "accepted: $(csv "$work/accepted.csv")"
run adjustments "$work/adj.csv" >/dev/null 2>"$work/err" || fail "adjustments after the review"
[ "$(csv "$work/adj.csv" | cut -d, -f1,5 | tr '\n' ' ')" = "SKU,Difference A-100,2.00 B-400,-6.00 C-500,1.00 " ] ||
  fail "adjustments after the review: $(csv "$work/adj.csv")"

# The history holds each decision and each change of the settings, and the
# recount's first scan as the count it replaced.
run history "$work/history.csv" >/dev/null || fail "history"
actions=$(csv "$work/history.csv" | awk -F, 'NR > 1 && $5 != "Import" { printf "%s:%s ", $5, $7 }')
want="Settings: Settings: Settings: Settings: Recount:B-400 Accept:C-500 Scan:B-400 Scan:B-400 Accept:B-400 "
[ "$actions" = "$want" ] || fail "the history's entries: $actions (want $want)"
csv "$work/history.csv" | grep -q ',Recount,40,B-400,20.00,20.00,Status: Counted -> Recount$' || fail "the recount's entry"
csv "$work/history.csv" | grep -q ',Scan,40,B-400,20.00,3.00,B-400 = 3 (recount)$' || fail "the recount's first scan"
csv "$work/history.csv" | grep -q ',Settings,,,,,Percent tolerance: 1.00 -> blank$' || fail "the cleared tolerance's entry"

if run review "$work/x.csv" --lines some >/dev/null 2>&1; then fail "--lines some was taken"; fi
if [ -z "${RUD_DATABASE:-}" ] && "$program" --data "$work/none" review "$work/x.csv" >/dev/null 2>&1; then
  fail "a review of no data"
fi
echo "cli_review: passed"
