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
psql "$RUD_TEST_DATABASE" -qc "CREATE SCHEMA ${schema}a; CREATE SCHEMA ${schema}b" || fail "schemas"
trap 'psql "$RUD_TEST_DATABASE" -qc "SET client_min_messages = warning; DROP SCHEMA ${schema}a CASCADE; DROP SCHEMA ${schema}b CASCADE" >/dev/null 2>&1' EXIT
a="$RUD_TEST_DATABASE options='-c search_path=${schema}a'"
b="$RUD_TEST_DATABASE options='-c search_path=${schema}b'"

"$program" --database "$a" demo "$work/one" >/dev/null || fail "demo"
"$program" --database "$a" --data "$work/one" export "$work/a.csv" >/dev/null || fail "export"
[ "$(wc -l < "$work/a.csv")" -gt 100 ] || fail "demo has too few lines"
ls "$work/one" | grep -q sqlite && fail "the data files went to the data folder, not the server"
RUD_DATABASE="$b" "$program" --data "$work/two" import "$work/a.csv" >/dev/null || fail "import through RUD_DATABASE"
"$program" --database "$b" --data "$work/two" export "$work/b.csv" >/dev/null || fail "second export"
cmp -s "$work/a.csv" "$work/b.csv" || fail "import then export is not the same text"
[ "$(psql "$b" -Atc 'SELECT count(*) FROM "PIDETAIL"')" -eq "$(($(wc -l < "$work/a.csv") - 1))" ] ||
  fail "the server's table does not hold the imported lines"

for bad in "host=/nonexistent dbname=x password=Sekret-77" "postgresql://rud:Sekret-77@127.0.0.1:1/x" \
           "$RUD_TEST_DATABASE dbname=no_such_db password=Sekret-77"; do
  "$program" --database "$bad" --data "$work/three" export "$work/c.csv" >"$work/out" 2>"$work/err"
  [ $? -eq 1 ] || fail "an unreachable server must exit 1 ($bad)"
  [ "$(wc -l < "$work/err")" -eq 1 ] || fail "an unreachable server must be one line: $(cat "$work/err")"
  grep -q "cannot be reached" "$work/err" || fail "unclear message: $(cat "$work/err")"
  grep -rq "Sekret-77" "$work/out" "$work/err" "$work/three" 2>/dev/null && fail "the password was shown or stored"
done
exit 0
