#!/usr/bin/env bash
# The command line on a database server (run under tools/with-postgres):
# demo, export, import into an empty database and export again give the
# same text; a server that cannot be reached is one line and status 1, and
# a password given in the connection string is never shown.
set -u
program=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ -z "${RUD_TEST_DATABASE:-}" ]; then
  [ -n "${RUD_REQUIRE_POSTGRES:-}" ] && fail "no RUD_TEST_DATABASE"
  echo "needs a server: run under tools/with-postgres"; exit 0
fi
rm -rf "$work" && mkdir -p "$work"
# A database of its own for each run: a schema on the test server.
schema="e2e$$"
psql "$RUD_TEST_DATABASE" -qc "CREATE SCHEMA ${schema}a; CREATE SCHEMA ${schema}b; CREATE SCHEMA ${schema}c" || fail "schemas"
trap 'psql "$RUD_TEST_DATABASE" -qc "SET client_min_messages = warning; DROP SCHEMA ${schema}a CASCADE; DROP SCHEMA ${schema}b CASCADE; DROP SCHEMA ${schema}c CASCADE" >/dev/null 2>&1' EXIT
a="$RUD_TEST_DATABASE options='-c search_path=${schema}a'"
b="$RUD_TEST_DATABASE options='-c search_path=${schema}b'"
c="$RUD_TEST_DATABASE options='-c search_path=${schema}c'"

"$program" --database "$a" demo "$work/one" >/dev/null || fail "demo"
"$program" --database "$a" --data "$work/one" export "$work/a.csv" >/dev/null || fail "export"
[ "$(wc -l < "$work/a.csv")" -gt 100 ] || fail "demo has too few lines"
ls "$work/one" | grep -q sqlite && fail "the data files went to the data folder, not the server"
RUD_DATABASE="$b" "$program" --data "$work/two" import "$work/a.csv" >/dev/null || fail "import through RUD_DATABASE"
"$program" --database "$b" --data "$work/two" export "$work/b.csv" >/dev/null || fail "second export"
cmp -s "$work/a.csv" "$work/b.csv" || fail "import then export is not the same text"
[ "$(psql "$b" -Atc 'SELECT count(*) FROM "PIDETAIL"')" -eq "$(($(wc -l < "$work/a.csv") - 1))" ] ||
  fail "the server's table does not hold the imported lines"

# Into an empty file, the server's unique key finds the duplicates as it is
# built: each is still reported with its line, the first of each stays.
printf 'SortNumber,SKU\n5,FIRST-5\n7,FIRST-7\n5,DUP-5\n8,ONLY-8\n7,DUP-7\n5,DUP-5B\n' > "$work/dups.csv"
"$program" --database "$c" --data "$work/five" import "$work/dups.csv" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "an import that skipped rows must exit 1"
for line in 4 6 7; do grep -q "dups.csv:$line: skipped: sort number .* is already in the file" "$work/err" || fail "line $line: $(cat "$work/err")"; done
[ "$(grep -c 'skipped:' "$work/err")" -eq 3 ] || fail "only the duplicates are skipped: $(cat "$work/err")"
grep -q "6 rows read, 3 imported, 3 skipped" "$work/out" "$work/err" || fail "the summary: $(cat "$work/out" "$work/err")"
[ "$(psql "$c" -Atc "SELECT string_agg(f7, ',' ORDER BY f1) FROM \"PIDETAIL\"")" = "FIRST-5,FIRST-7,ONLY-8" ] ||
  fail "the file does not hold the first of each sort number"

# Into a file that has lines: new lines are added, and every duplicate,
# of a line already there or of an earlier line of the same file, is
# reported with its own line and left out.
printf 'SortNumber,SKU\n10,DUP-OLD\n900001,NEW-1\n900002,NEW-2\n900001,DUP-NEW\n20,DUP-OLD2\n900003,NEW-3\n' > "$work/more.csv"
before=$(psql "$b" -Atc 'SELECT count(*) FROM "PIDETAIL"')
"$program" --database "$b" --data "$work/two" import "$work/more.csv" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "an import that skipped rows must exit 1"
for line in 2 5 6; do grep -q "more.csv:$line: skipped: .*already in the file" "$work/err" || fail "line $line: $(cat "$work/err")"; done
[ "$(grep -c 'skipped:' "$work/err")" -eq 3 ] || fail "only the duplicates are skipped: $(cat "$work/err")"
[ "$(psql "$b" -Atc 'SELECT count(*) FROM "PIDETAIL"')" -eq $((before + 3)) ] || fail "the three new lines are not all in"
[ "$(psql "$b" -Atc "SELECT string_agg(f7, ',' ORDER BY f1) FROM \"PIDETAIL\" WHERE f1 > 900000 OR f1 IN (10, 20)")" = \
  "$(psql "$a" -Atc "SELECT string_agg(f7, ',' ORDER BY f1) FROM \"PIDETAIL\" WHERE f1 IN (10, 20)"),NEW-1,NEW-2,NEW-3" ] ||
  fail "the lines in the file are not the first of each sort number"

for bad in "host=/nonexistent dbname=x password=Sekret-77" "postgresql://rud:Sekret-77@127.0.0.1:1/x" \
           "$RUD_TEST_DATABASE dbname=no_such_db password=Sekret-77"; do
  "$program" --database "$bad" --data "$work/three" export "$work/c.csv" >"$work/out" 2>"$work/err"
  [ $? -eq 1 ] || fail "an unreachable server must exit 1 ($bad)"
  [ "$(grep -c 'holds a password' "$work/err")" -eq 1 ] || fail "no single warning of the password: $(cat "$work/err")"
  [ "$(grep -vc 'holds a password' "$work/err")" -eq 1 ] ||
    fail "an unreachable server must be one line: $(cat "$work/err")"
  grep -q "cannot be reached" "$work/err" || fail "unclear message: $(cat "$work/err")"
  grep -rq "Sekret-77" "$work/out" "$work/err" "$work/three" 2>/dev/null && fail "the password was shown or stored"
done

# A password given with --database anyway is gone from the program's
# arguments, which every user of the machine reads (ps, /proc/PID/cmdline),
# from start-up on; the program still connects with it.  The scans come
# through a pipe, so the program waits on it while its arguments are read.
host=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$RUD_TEST_DATABASE")
mkfifo "$work/scans"
for given in "$a password=Sekret-77" "$a password='Sekret-77 \\'x'" \
             "postgresql://rud:Sekret-77@/rud_test?host=$host&options=-c%20search_path%3D${schema}a" \
             "postgresql:///rud_test?password=Sekret-77&user=rud&host=$host&options=-c%20search_path%3D${schema}a"; do
  exec 3<>"$work/scans"
  "$program" --database "$given" --data "$work/four" scan "$work/scans" >"$work/out" 2>"$work/err" 3>&- &
  pid=$!
  # Until the exec, the shell's own copy of the pipe shows in the child.
  reading() {
    [ "$(readlink /proc/$pid/exe)" = "$(readlink -f "$program")" ] &&
      ls -l /proc/$pid/fd 2>/dev/null | grep -q "$work/scans"
  }
  for _ in $(seq 600); do
    reading && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  reading || fail "the scan did not start ($given): $(cat "$work/err")"
  tr '\0' ' ' < /proc/$pid/cmdline > "$work/cmdline"
  exec 3>&-
  wait $pid || fail "the scan failed ($given): $(cat "$work/err")"
  grep -q "Sekret" "$work/cmdline" && fail "the password can be read in the arguments: $(cat "$work/cmdline")"
  grep -q "search_path" "$work/cmdline" || fail "the rest of the connection string went too: $(cat "$work/cmdline")"
  [ "$(grep -c 'holds a password.*PGPASSWORD' "$work/err")" -eq 1 ] || fail "no single warning ($given): $(cat "$work/err")"
  grep -rq "Sekret" "$work/out" "$work/err" "$work/four" 2>/dev/null && fail "the password was shown or stored"
done
exit 0
