#!/usr/bin/env bash
# File > Exit while a list's message box is up ends the program: the box is
# closed with the frame, never left alone on the desktop, and the process
# ends by itself with status 0.  Keys go in through the X server (xdotool)
# as a person types them.  Run on a desktop (with_desktop.sh).
#   exit_with_box.sh PROGRAM DATA
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1 data=$2
rm -rf "$data" && mkdir -p "$data"
"$program" --data "$data" import "$here/count_lines.csv" >/dev/null || exit 1
fail() { echo "FAIL: $*" >&2; import -window root "$data/screen.png" 2>/dev/null; exit 1; }
wait_for() { for _ in $(seq 400); do "$@" && return 0; sleep 0.05; done; return 1; }
# The frame's title goes on with the data folder ("RUD Erez - DIR").
window() { xdotool search --name "^$1( - .*)?\$" 2>/dev/null | head -n 1; }
shown() { [ -n "$(window "$1")" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

"$program" --data "$data" & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wait_for shown 'RUD Erez' || fail "no frame"
frame=$(window 'RUD Erez')
# File > Standard EIP Browse, then Edit Quantity, a count and Enter: the
# list asks its "You Should See This".
xdotool windowactivate --sync "$frame" key --delay 300 alt+f Return
sleep 1
xdotool key --delay 200 alt+e 5 Return
wait_for shown 'You Should See This' || fail "the list's box did not come"
# The frame in front again, its File > Exit while the box waits.
xdotool windowactivate --sync "$frame" key --delay 300 alt+f x
start=$(date +%s%N)
wait_for ended || fail "the program still runs 20 s after Exit (box: $(window 'You Should See This'))"
echo "ended $(( ($(date +%s%N) - start) / 1000000 )) ms after Exit"
wait "$pid"; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

# Without a box: how long the process stays after its frame is gone (a
# figure for people; the test only needs it to end).
"$program" --data "$data" & pid=$!
wait_for shown 'RUD Erez' || fail "no frame the second time"
frame=$(window 'RUD Erez')
xdotool windowactivate --sync "$frame" key --delay 300 alt+f Return
sleep 1
xdotool windowactivate --sync "$frame" key --delay 300 alt+f x
gone() { ! shown 'RUD Erez'; }
wait_for gone || fail "the frame stays after Exit"
start=$(date +%s%N)
wait_for ended || fail "the program still runs 20 s after its frame closed"
echo "ended $(( ($(date +%s%N) - start) / 1000000 )) ms after its frame closed"
wait "$pid" || fail "exit status $?"
exit 0
