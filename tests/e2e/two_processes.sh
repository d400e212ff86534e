#!/usr/bin/env bash
# Two processes of the program on one set of files, each a station running
# a script of two_processes/: the later save of the same line is refused,
# and an idle list follows the other station's change without input.
#   two_processes.sh PROGRAM WORK [postgres]
# With "postgres" both stations use the test server (tools/with-postgres)
# through --database; otherwise they share one data folder's SQLite files.
set -u
program=$1 work=$2 driver=${3:-sqlite}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work/one" "$work/two"
db=()
if [ "$driver" = postgres ]; then
  use_test_schema two
  one=$work/one two=$work/two  # each station its own settings and log
else
  one=$work/one two=$work/one  # the same data files
fi
"$program" "${db[@]}" --data "$one" import "$here/count_lines.csv" >/dev/null || fail "import"
"$program" "${db[@]}" --data "$one" --headless --script "$here/two_processes/first.script" >"$work/first.out" 2>&1 &
first=$!
sleep 2
"$program" "${db[@]}" --data "$two" --headless --script "$here/two_processes/second.script" >"$work/second.out" 2>&1
second=$?
wait $first
status=$?
[ $second -eq 0 ] || { cat "$work/second.out" >&2; fail "the second station's script"; }
[ $status -eq 0 ] || { cat "$work/first.out" >&2; fail "the first station's script"; }
"$program" "${db[@]}" --data "$one" export "$work/after.csv" >/dev/null || fail "export"
grep -q '^20,.*,30.00,' "$work/after.csv" || { cat "$work/after.csv" >&2; fail "S-002 is not the second station's 30"; }
exit 0
