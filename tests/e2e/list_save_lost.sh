#!/usr/bin/env bash
# A list station whose connection to the database server is killed
# (pg_terminate_backend) between two saves and inside one, and whose
# server is then out of reach for a while (tests/e2e/pg_cut_proxy.py
# between them) as Edit Quantity is pressed (list_save_lost/list.script
# says what it sees each time): the loss is never told as another
# station's change, and the next save connects again and is made.
#   list_save_lost.sh PROGRAM WORK [--desktop]
# With --desktop the list runs on the current display, else headless.
set -u
program=$1 work=$2 presenter=--headless
[ "${3:-}" = --desktop ] && presenter=""
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
need_test_server
rm -rf "$work" && mkdir -p "$work/d"
make_test_schema ls
station="list$$"
holder= proxy=
trap '[ -n "$holder" ] && kill $holder 2>/dev/null; [ -n "$proxy" ] && kill $proxy; drop_test_schema' EXIT
db="$conn"
sql() { psql "$db" -qAtc "$1"; }
"$program" --database "$db" --data "$work/d" import "$here/count_lines.csv" >/dev/null 2>&1 || fail "import"
onhand() { sql "SELECT f3 FROM \"PIDETAIL\" WHERE f7 = '$1'"; }
kill_station() {
  sql "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = '$station' $1"
}
wait_for() {  # SKU VALUE: until the line holds the value, at most 10 s
  for _ in $(seq 100); do [ "$(onhand "$1")" = "$2" ] && return 0; sleep 0.1; done
  fail "$1 never became $2 (it is $(onhand "$1"))"
}
server=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$RUD_TEST_DATABASE")
away=$work/away
/usr/bin/python3 "$here/pg_cut_proxy.py" "$server" "$work" "switch:$away" > "$work/proxy.out" &
proxy=$!
for _ in $(seq 100); do grep -q ready "$work/proxy.out" 2>/dev/null && break; sleep 0.1; done
via="host=$work $(sed 's/host=[^ ]*//' <<<"$RUD_TEST_DATABASE") options='-c search_path=$schema'"
"$program" --database "$via application_name=$station" --data "$work/d" $presenter \
  --script "$here/list_save_lost/list.script" >"$work/list.out" 2>&1 &
list=$!
# Between two saves: the station waits in the second save's message box
# (for 3 s), having written nothing yet.
wait_for S-002 1500
sleep 1
killed=$(kill_station "")
[ "$killed" -ge 1 ] || fail "no connection of the station to kill"
echo "between two saves: $killed connections of the list station killed"
wait_for S-003 1600
# Inside a save: another session holds every line, so the station's
# UPDATE waits in its transaction; that is when its connection goes.
psql "$db application_name=hold$$" -qc "BEGIN; SELECT count(*) FROM (SELECT 1 FROM \"PIDETAIL\" FOR UPDATE) s;
                                       SELECT pg_sleep(30)" >/dev/null 2>&1 &
holder=$!
waiting=0
for _ in $(seq 200); do
  waiting=$(kill_station "AND wait_event_type = 'Lock'")
  [ "$waiting" -ge 1 ] && break
  sleep 0.02
done
[ "$waiting" -ge 1 ] || { cat "$work/list.out" >&2; fail "the station's save never waited for the held lines"; }
echo "inside a save: the station's connection killed while its UPDATE waited"
sql "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = 'hold$$'" >/dev/null
wait $holder 2>/dev/null; holder=
sleep 0.5
[ "$(onhand S-005)" = 0 ] || fail "the save whose connection went wrote S-005 all the same"
# Out of reach while the station waits idle, for 3.5 s: its Edit
# Quantity meanwhile cannot read the line.
wait_for S-005 900
sleep 0.5
touch "$away"
echo "the server out of reach"
sleep 3.5
rm -f "$away"
wait $list || { cat "$work/list.out" >&2; fail "the list station's script"; }
for want in S-002=1500 S-003=1600 S-004=700 S-005=900 S-006=300; do
  [ "$(onhand "${want%=*}")" = "${want#*=}" ] || fail "${want%=*} is $(onhand "${want%=*}"), not ${want#*=}"
done
exit 0
