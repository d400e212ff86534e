#!/usr/bin/env bash
# A connection cut during a scan's COMMIT (tests/e2e/pg_cut_proxy.py between
# the program and the test server), before the server saw the COMMIT and
# after it carried it out: the program learns from the server how the
# transaction ended, so the scan is counted exactly once and reported so.
#   scan_commit_lost.sh PROGRAM SOURCE WORK
set -u
program=$1 source=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
need_test_server
rm -rf "$work" && mkdir -p "$work"
server=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$RUD_TEST_DATABASE")
make_test_schema cl
proxy=
trap '[ -n "$proxy" ] && kill $proxy; drop_test_schema' EXIT
direct="$conn"
"$program" --database "$direct" --data "$work/d" import "$source/tests/e2e/scan_lines.csv" >"$work/import.log" 2>&1 ||
  fail "import"
printf 'A-100\nA-100\nA-100\n' > "$work/scans.txt"
newonhand() {
  "$program" --database "$direct" --data "$work/d" export - 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next } $col["PID:SKU"] == "A-100" { print $col["PID:NEWONHAND"] }'
}
want=0
for when in before after; do
  mkdir -p "$work/$when"
  /usr/bin/python3 "$here/pg_cut_proxy.py" "$server" "$work/$when" "$when" > "$work/$when/proxy.out" &
  proxy=$!
  for _ in $(seq 100); do grep -q ready "$work/$when/proxy.out" 2>/dev/null && break; sleep 0.1; done
  cut="host=$work/$when $(sed 's/host=[^ ]*//' <<<"$RUD_TEST_DATABASE") options='-c search_path=$schema'"
  "$program" --database "$cut" --data "$work/d" scan "$work/scans.txt" > "$work/$when/out" 2> "$work/$when/err"
  status=$?
  kill $proxy; wait $proxy 2>/dev/null; proxy=
  want=$((want + 3))
  have=$(newonhand)
  echo "COMMIT cut $when the server saw it: $(cat "$work/$when/out"); A-100 is $have"
  [ "$have" = "$want.00" ] || { cat "$work/$when/err" >&2; fail "cut $when: A-100 is $have, not $want.00"; }
  grep -qx "scan: 3 scans, 1 line counted, 0 not counted" "$work/$when/out" && [ "$status" -eq 0 ] ||
    { cat "$work/$when/err" >&2; fail "cut $when: the scans were not all reported counted ($status)"; }
done
exit 0
