#!/usr/bin/env bash
# A list open while the database server restarts (run under
# tools/with-postgres, alone: it stops the server): the list connects again
# by itself, pages on, and still follows another station's change.
set -u
program=$1 lines=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
if [ -z "${RUD_TEST_DATABASE:-}" ] || [ -z "${RUD_TEST_PG_CTL:-}" ]; then
  [ -n "${RUD_REQUIRE_POSTGRES:-}" ] && fail "no test server"
  echo "needs a server: run under tools/with-postgres"; exit 0
fi
rm -rf "$work" && mkdir -p "$work"
make_test_schema rs
trap drop_test_schema EXIT
db="$conn"
cat > "$work/list.script" <<'SCRIPT'
menu "&File" "Standard EIP Browse"
window "Physical Inventory Listing"
expect cell ?BROWSE:1 3 4 "15.00"
pause 8000
expect cell ?BROWSE:1 3 4 "55.00"
key PgDn on ?BROWSE:1
expect cell ?BROWSE:1 13 1 "S-017"
close
window "RUD Erez"
menu "&File" "E&xit"
expect windows
SCRIPT
"$program" --database "$db" --data "$work/d" import "$lines" >/dev/null || fail "import"
"$program" --database "$db" --data "$work/d" --headless --script "$work/list.script" >"$work/out" 2>&1 &
station=$!
sleep 2
"$RUD_TEST_PG_CTL" stop || fail "stop"
sleep 1
"$RUD_TEST_PG_CTL" start || fail "start"
sleep 2
printf 'S-003,40\n' > "$work/scans.txt"
"$program" --database "$db" --data "$work/e" scan "$work/scans.txt" >/dev/null || fail "the other station's change"
wait $station || { cat "$work/out" >&2; fail "the list did not come back"; }
exit 0
