# Sourced by an end-to-end script that can run its stations on the test
# server (tools/with-postgres).  `use_test_schema PREFIX` gives the run a
# fresh schema of its own, dropped when the script exits, and sets db to
# the program's --database option naming it; without a server the script
# ends as skipped, or fails when RUD_REQUIRE_POSTGRES says one must be
# there.  The caller defines fail.
use_test_schema() {
  if [ -z "${RUD_TEST_DATABASE:-}" ]; then
    [ -n "${RUD_REQUIRE_POSTGRES:-}" ] && fail "no RUD_TEST_DATABASE"
    echo "needs a server: run under tools/with-postgres"; exit 0
  fi
  schema="$1$$"
  psql "$RUD_TEST_DATABASE" -qc "CREATE SCHEMA $schema" || fail "schema"
  trap 'psql "$RUD_TEST_DATABASE" -qc "SET client_min_messages = warning; DROP SCHEMA '"$schema"' CASCADE" >/dev/null 2>&1' EXIT
  db=(--database "$RUD_TEST_DATABASE options='-c search_path=$schema'")
}
