#!/usr/bin/env bash
# Another station holds the count lines whole, as an import into an empty
# file or a rebuild does: a second process here is told that they are in
# use by another station, never that it lacks permission, and nothing
# ends the program that waits.
#   file_held.sh PROGRAM WORK [postgres] [--desktop]
# The hold is the driver's own kind, taken by another process: flock on
# the SQLite file, the session lock of the server's table (each what the
# program's import and rebuild take).
set -u
program=$1 work=$2 driver=${3:-sqlite} shot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work/data"
db=()
if [ "$driver" = postgres ]; then
  need_test_server
  make_test_schema held
  db=(--database "$conn")
fi
holder=
# Lets the hold go and waits until its process has ended.
release() {
  rm -f "$work/holding"
  [ -n "$holder" ] && wait "$holder" 2>/dev/null
  holder=
}
cleanup() {
  release
  [ "$driver" = postgres ] &&
    drop_test_schema
}
trap cleanup EXIT

# Holds the file from another process for SECONDS at most, or until
# release; returns once it holds.
hold() {
  rm -f "$work/held"
  touch "$work/holding"
  local until="for _ in \$(seq $(($1 * 10))); do [ -e '$work/holding' ] || break; sleep 0.1; done"
  if [ "$driver" = postgres ]; then
    psql "$conn" -qAt >/dev/null 2>&1 <<SQL &
SELECT pg_advisory_lock(20617, hashtext(current_schema() || '.' || 'PIDETAIL'));
\\! touch '$work/held'; $until
SQL
  else
    flock --exclusive "$work/data/PIDETAIL.sqlite" sh -c "touch '$work/held'; $until" &
  fi
  holder=$!
  for _ in $(seq 100); do [ -e "$work/held" ] && return 0; sleep 0.1; done
  fail "the test's hold was not taken"
}

"$program" "${db[@]}" --data "$work/data" import "$here/count_lines.csv" >/dev/null 2>&1 || fail "import"

# The command line: the reason, and status 1; no read-only retry, no
# message meant for a window.
hold 60
printf 'S-001\n' >"$work/scans"
for command in "export $work/out.csv" "report $work/out.csv" "scan $work/scans"; do
  "$program" "${db[@]}" --data "$work/data" $command >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 1 ] || fail "$command while the file is held: status $status: $(cat "$work/err")"
  grep -q "PIDetail is in use by another station (an import or a rebuild); try again when it has finished" \
    "$work/err" || fail "$command does not give the reason: $(cat "$work/err")"
  grep -Eq "read-only|Press OK|could not be opened" "$work/err" && fail "$command: not a permissions problem: $(cat "$work/err")"
done
"$program" "${db[@]}" --data "$work/data" rebuild >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "rebuild while the file is held must exit 1"
grep -q "in use by another station" "$work/err" || fail "rebuild does not give the reason: $(cat "$work/err")"
release

# A window: past its wait it says so and closes itself; the program goes
# on (the script goes on to open the list once the hold has ended).
run() {
  if [ "$shot" = --desktop ]; then
    "$here/with_desktop.sh" "$program" "${db[@]}" --data "$work/data" --script "$1"
  else
    "$program" "${db[@]}" --data "$work/data" --headless --script "$1"
  fi
}
hold 12
run "$here/file_held/list_refused.script" >"$work/script.out" 2>&1 ||
  { cat "$work/script.out" >&2; fail "the refused list"; }
release
# Held for a moment: the list waits and opens.
hold 2
run "$here/file_held/list_waits.script" >"$work/script.out" 2>&1 ||
  { cat "$work/script.out" >&2; fail "the list that waits"; }
release
exit 0
