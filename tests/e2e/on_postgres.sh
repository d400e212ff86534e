#!/usr/bin/env bash
# Runs CMD... with RUD_DATABASE naming a fresh schema of the test server
# (tools/with-postgres), so a script written for SQLite runs on the server.
set -u
if [ -z "${RUD_TEST_DATABASE:-}" ]; then
  [ -n "${RUD_REQUIRE_POSTGRES:-}" ] && { echo "FAIL: no RUD_TEST_DATABASE" >&2; exit 1; }
  echo "needs a server: run under tools/with-postgres"; exit 0
fi
schema="run$$"
psql "$RUD_TEST_DATABASE" -qc "CREATE SCHEMA $schema" || exit 1
trap 'psql "$RUD_TEST_DATABASE" -qc "SET client_min_messages = warning; DROP SCHEMA '"$schema"' CASCADE" >/dev/null 2>&1' EXIT
export RUD_DATABASE="$RUD_TEST_DATABASE options='-c search_path=$schema'"
"$@"
