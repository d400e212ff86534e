#!/usr/bin/env bash
# A station killed (kill -9) while its "Adding a Count Line" form is open
# leaves nothing in the file: the line is written only by OK.  While the
# form is open another station's export shows no line without a SKU; after
# the kill `check` calls the file whole, and it names a line without a SKU
# when there is one.
#   insert_killed.sh PROGRAM WORK
set -u
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/data"
"$program" --data "$work/data" import "$here/count_lines.csv" >/dev/null 2>&1 || fail "import"
"$program" --data "$work/data" --headless --script "$here/insert_killed/adding.script" >"$work/adding.out" 2>&1 &
adding=$!
# The program has the count lines open once their shared-memory file is
# there; its script reaches the open form a moment later and waits in it.
for _ in $(seq 300); do
  [ -e "$work/data/PIDETAIL.sqlite-shm" ] && break
  kill -0 $adding 2>/dev/null || { cat "$work/adding.out" >&2; fail "the adding station ended early"; }
  sleep 0.1
done
sleep 5
kill -0 $adding 2>/dev/null || { cat "$work/adding.out" >&2; fail "the adding station ended early"; }
"$program" --data "$work/data" export "$work/open.csv" >/dev/null 2>&1 || fail "export while the form is open"
kill -9 $adding
wait $adding 2>/dev/null
lines() { tail -n +2 "$1" | tr -d '\r' | grep -c .; }
[ "$(lines "$work/open.csv")" -eq 20 ] || { cat "$work/open.csv" >&2; fail "a line appeared while the form was open"; }
"$program" --data "$work/data" export "$work/after.csv" >/dev/null 2>&1 || fail "export after the kill"
[ "$(lines "$work/after.csv")" -eq 20 ] || { cat "$work/after.csv" >&2; fail "the kill left a line"; }
"$program" --data "$work/data" check >"$work/check.out" 2>&1 || { cat "$work/check.out" >&2; fail "check after the kill"; }

# A line without a SKU (as older versions left) is named by check.
printf 'SortNumber,SKU,Description\n300,,left half made\n' > "$work/half.csv"
"$program" --data "$work/data" import "$work/half.csv" >/dev/null 2>&1
"$program" --data "$work/data" check >"$work/check.out" 2>&1 && fail "check must fail over a line without a SKU"
grep -q "1 line has no SKU (sort number 300)" "$work/check.out" || { cat "$work/check.out" >&2; fail "check's words"; }
exit 0
