#!/usr/bin/env bash
# `export` and `report` whose reading fails half way say why, in the
# driver's own words: on the server, the connection cut in the middle of an
# answer (tests/e2e/pg_cut_proxy.py), and no new one to be had; on SQLite, a
# page of the file's records or of its sort-number key overwritten.
#   tools_lost.sh PROGRAM SOURCE WORK sqlite|postgres
set -u
program=$1 source=$2 work=$3 driver=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
rm -rf "$work" && mkdir -p "$work"
# Enough lines that one answer of the server is many packets.
awk 'BEGIN { print "SortNumber,SKU,Description,PartNumber,Vendor,Department,UserDef,OldOnHand,NewOnHand"
             for (i = 1; i <= 20000; i++) printf "%d,B-%06d,Item %d,P-%d,V%d,%d,U%d,%d.25,%d\n", i * 10, i, i, i % 997, i % 13, i % 90, i % 7, i % 50, i % 40 }' \
  > "$work/lines.csv"
# Each command must fail, name the reason it is given, and not the
# driver's answer to a question asked after the failure, nor a bare
# "File System Error".
check() {  # WHAT REASON LOG
  grep -q "does not know the command" "$3" && { cat "$3" >&2; fail "$1: the reason is lost behind a driver command"; }
  grep -q "File System Error" "$3" && { cat "$3" >&2; fail "$1: only the error's name, not its reason"; }
  grep -q "$2" "$3" || { cat "$3" >&2; fail "$1: the reason \"$2\" is not given"; }
  echo "$1: $(grep -m1 "$2" "$3" | cut -c1-220)"
}
if [ "$driver" = postgres ]; then
  need_test_server
  server=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$RUD_TEST_DATABASE")
  make_test_schema tl
  proxy=
  trap '[ -n "$proxy" ] && kill $proxy; drop_test_schema' EXIT
  "$program" --database "$conn" --data "$work/d" import "$work/lines.csv" \
    >/dev/null 2>&1 || fail "import"
  for command in "export -" "report - --lines all"; do
    name=${command%% *}
    mkdir -p "$work/$name"
    /usr/bin/python3 "$here/pg_cut_proxy.py" "$server" "$work/$name" bytes:300000 > "$work/$name/proxy.out" &
    proxy=$!
    for _ in $(seq 100); do grep -q ready "$work/$name/proxy.out" 2>/dev/null && break; sleep 0.1; done
    cut="host=$work/$name $(sed 's/host=[^ ]*//' <<<"$RUD_TEST_DATABASE") options='-c search_path=$schema'"
    # shellcheck disable=SC2086
    "$program" --database "$cut" --data "$work/d" $command > "$work/$name/out" 2> "$work/$name/err"
    status=$?
    kill $proxy; wait $proxy 2>/dev/null; proxy=
    [ "$status" -eq 1 ] || { cat "$work/$name/err" >&2; fail "$name with its connection cut ended with $status, not 1"; }
    check "$name, connection cut" "the connection to the database server was lost" "$work/$name/err"
  done
  exit 0
fi

"$program" --data "$work/d" import "$work/lines.csv" >/dev/null 2>&1 || fail "import"
db=$work/d/PIDETAIL.sqlite
size=$(sqlite3 "$db" "PRAGMA page_size")
# A page in the middle of what `name` (the records, or the sort-number key)
# holds, overwritten.
damage() {  # NAME COPY
  rm -rf "$2" && cp -r "$work/d" "$2"
  local page
  page=$(sqlite3 "$db" "SELECT pageno FROM dbstat WHERE name = '$1' AND pagetype = 'leaf' ORDER BY pageno
                        LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat WHERE name = '$1' AND pagetype = 'leaf')")
  [ -n "$page" ] || fail "no page of $1"
  head -c "$size" /dev/zero | tr '\0' '\377' |
    dd of="$2/PIDETAIL.sqlite" bs="$size" seek=$((page - 1)) conv=notrunc 2>/dev/null
}
damage key1 "$work/key"
"$program" --data "$work/key" export "$work/key.csv" > "$work/key.out" 2> "$work/key.err"
[ $? -eq 1 ] || { cat "$work/key.err" >&2; fail "export of a file with a damaged key must exit 1"; }
check "export, a damaged key" "Reading PIDetail stopped after [0-9]* records (error [0-9]*): .*damaged" "$work/key.err"
damage records "$work/records"
"$program" --data "$work/records" report "$work/records.csv" --lines all > "$work/records.out" 2> "$work/records.err"
[ $? -eq 1 ] || { cat "$work/records.err" >&2; fail "report of a file with damaged records must exit 1"; }
check "report, damaged records" "could not be read (error 90: .*damaged" "$work/records.err"
exit 0
