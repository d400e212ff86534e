#!/usr/bin/env bash
# A long import and export from the desktop show their progress and stop
# cleanly on Cancel: an import cancelled leaves the count lines as they
# were (here none), an export cancelled leaves no file; uncancelled they
# end with the command line's summary.  Keys go in through the X server
# (xdotool) as a person types them.  Run on a desktop (with_desktop.sh).
#   import_progress.sh PROGRAM WORK [ROWS]
set -u
program=$1 work=$2 rows=${3:-1000000}
rm -rf "$work" && mkdir -p "$work/data"
fail() { echo "FAIL: $*" >&2; import -window root "$work/fail.png" 2>/dev/null; exit 1; }
wait_for() { for _ in $(seq 600); do "$@" && return 0; sleep 0.05; done; return 1; }
window() { xdotool search --name "^$1( - .*)?\$" 2>/dev/null | head -n 1; }
shown() { [ -n "$(window "$1")" ]; }
gone() { ! shown "$1"; }
lines() { "$program" --data "$work/data" export - 2>/dev/null | tail -n +2 | wc -l; }

awk -v n="$rows" 'BEGIN { print "SortNumber,SKU,Description,OldOnHand";
  for (i = 1; i <= n; i++) printf "%d,SKU-%07d,Line %d of the count,%d.50\n", i, i, i, i % 500 }' > "$work/big.csv"

"$program" --data "$work/data" & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wait_for shown 'RUD Erez' || fail "no frame"
frame=$(window 'RUD Erez')
# No count lines yet: the Getting Started window offers a way in; its
# Close (Alt+C) leaves the frame's Count menu to Alt+C.
sleep 1
xdotool windowactivate --sync "$frame" key alt+c
sleep 1

# import FILE: Count > Import Count Lines..., the file typed into its dialog.
ask() {
  xdotool windowactivate --sync "$frame" key --delay 200 alt+c "$1"
  wait_for shown "$2" || fail "no file dialog $2"
  xdotool windowactivate --sync "$(window "$2")" key --delay 50 ctrl+a
  xdotool type --delay 5 "$3"
  xdotool key Return
}

# The import to cancel reads a pipe that a writer keeps feeding until the
# test is done with it, so the import is still running when Esc comes
# however fast this machine imports.
mkfifo "$work/endless.csv"
( head -n 200001 "$work/big.csv"
  i=200001
  while :; do printf '%d,SKU-%07d,Line %d of the count,1.50\n' $i $i $i; i=$((i + 1)); sleep 0.01; done
) > "$work/endless.csv" 2>/dev/null & feeder=$!
trap 'kill $pid $feeder 2>/dev/null' EXIT
ask i 'Import Count Lines' "$work/endless.csv"
wait_for shown 'Importing Count Lines' || fail "no progress for the import"
sleep 0.5
import -window root "$work/importing.png"
xdotool windowactivate --sync "$(window 'Importing Count Lines')" key Escape
wait_for gone 'Importing Count Lines' || fail "the import did not stop"
wait_for shown 'Import Count Lines' || fail "no summary after the cancel"
import -window root "$work/import-cancelled.png"
xdotool windowactivate --sync "$(window 'Import Count Lines')" key Return
wait_for gone 'Import Count Lines' || fail "the summary stays"
kill $feeder 2>/dev/null; wait $feeder 2>/dev/null
trap 'kill $pid 2>/dev/null' EXIT
n=$(lines)
[ "$n" -eq 0 ] || fail "a cancelled import left $n lines"

ask i 'Import Count Lines' "$work/big.csv"
wait_for shown 'Importing Count Lines' || fail "no progress for the second import"
wait_for gone 'Importing Count Lines' || fail "the second import did not end"
wait_for shown 'Import Count Lines' || fail "no summary after the import"
import -window root "$work/imported.png"
xdotool windowactivate --sync "$(window 'Import Count Lines')" key Return
wait_for gone 'Import Count Lines' || fail "the summary stays"

ask x 'Export Count Lines' "$work/out.csv"
wait_for shown 'Exporting Count Lines' || fail "no progress for the export"
import -window root "$work/exporting.png"
xdotool windowactivate --sync "$(window 'Exporting Count Lines')" key Return
wait_for gone 'Exporting Count Lines' || fail "the export did not stop"
wait_for shown 'Export Count Lines' || fail "no summary after the export"
import -window root "$work/export-cancelled.png"
xdotool windowactivate --sync "$(window 'Export Count Lines')" key Return
xdotool windowactivate --sync "$frame" key --delay 300 alt+f x
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
trap - EXIT

[ -e "$work/out.csv" ] && fail "a cancelled export left out.csv"
[ -e "$work/out.csv.part" ] && fail "a cancelled export left out.csv.part"
n=$(lines)
[ "$n" -eq "$rows" ] || fail "$n lines after a cancelled and a whole import of $rows"
echo "cancelled import left nothing; the whole one imported $n lines; the cancelled export left no file"
exit 0
