#!/usr/bin/env bash
# Two processes on one data folder: one has S-002 in edit in its list while
# the other scans S-002 (rud-erez scan); the list's late save is refused
# and the file keeps the scanned count.
#   scan_during_edit.sh PROGRAM WORK [--desktop]
# With --desktop the list runs on the current display, else headless.
set -u
program=$1 work=$2 presenter=--headless
[ "${3:-}" = --desktop ] && presenter=""
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/data"
"$program" --data "$work/data" import "$here/count_lines.csv" >/dev/null 2>&1 || fail "import"
"$program" --data "$work/data" $presenter --script "$here/scan_during_edit/list.script" >"$work/list.out" 2>&1 &
list=$!
sleep 2
printf 'S-002,22\n' > "$work/scans.txt"
"$program" --data "$work/data" scan "$work/scans.txt" >"$work/scan.out" 2>&1 || { cat "$work/scan.out" >&2; fail "the scan"; }
wait $list || { cat "$work/list.out" >&2; fail "the list station's script"; }
"$program" --data "$work/data" export "$work/after.csv" >/dev/null || fail "export"
grep -q '^20,10.50,22.00,' "$work/after.csv" || { cat "$work/after.csv" >&2; fail "S-002 is not the scanned 22.00"; }
exit 0
