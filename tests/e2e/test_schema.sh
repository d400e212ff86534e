# Sourced by an end-to-end script that can run on the test server
# (tools/with-postgres); the caller defines fail.
#   use_test_schema PREFIX   a fresh schema for the run, dropped when the
#                            script exits, and db set to the program's
#                            --database option naming it
# A script with more to clean up on exit takes the parts:
#   need_test_server         without a server the script ends as skipped,
#                            or fails when RUD_REQUIRE_POSTGRES says one
#                            must be there
#   make_test_schema PREFIX  the schema PREFIX<pid>; conn names it
#   drop_test_schema         for the script's own EXIT trap
need_test_server() {
  [ -n "${RUD_TEST_DATABASE:-}" ] && return 0
  [ -n "${RUD_REQUIRE_POSTGRES:-}" ] && fail "no RUD_TEST_DATABASE"
  echo "needs a server: run under tools/with-postgres"; exit 0
}

make_test_schema() {
  schema="$1$$"
  psql "$RUD_TEST_DATABASE" -qc "CREATE SCHEMA $schema" || fail "schema"
  conn="$RUD_TEST_DATABASE options='-c search_path=$schema'"
}

drop_test_schema() {
  psql "$RUD_TEST_DATABASE" -qc "SET client_min_messages = warning; DROP SCHEMA $schema CASCADE" >/dev/null 2>&1
}

use_test_schema() {
  need_test_server
  make_test_schema "$1"
  trap drop_test_schema EXIT
  db=(--database "$conn")
}
