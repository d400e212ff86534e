#!/usr/bin/env bash
# The command line: demo, export, import and the round trip between them;
# bad arguments and a bad CSV row give clear messages and the right status.
set -u
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" --version | grep -q '^rud-erez ' || fail "--version"
"$program" --help | grep -q -- '--headless --script' || fail "--help"
"$program" --bogus 2>"$work/err"; [ $? -eq 2 ] || fail "unknown argument must exit 2"
grep -q "unknown argument '--bogus'" "$work/err" || fail "unknown argument message"

"$program" demo "$work/demo" >/dev/null || fail "demo"
"$program" --data "$work/demo" export "$work/a.csv" >/dev/null || fail "export"
[ "$(wc -l < "$work/a.csv")" -gt 100 ] || fail "demo has too few lines"
"$program" --data "$work/copy" import "$work/a.csv" >/dev/null || fail "import into a new folder"
"$program" --data "$work/copy" export "$work/b.csv" >/dev/null || fail "second export"
cmp -s "$work/a.csv" "$work/b.csv" || fail "import then export is not the same text"

printf 'sku,SortNumber\nA1,1\nB2,1\n' > "$work/bad.csv"
"$program" --data "$work/bad" import "$work/bad.csv" > "$work/log" || fail "import with a bad row must still succeed"
grep -q 'bad.csv:3: skipped' "$work/log" || fail "the bad row is not named by its line"
"$program" --data "$work/bad" import "$work/missing.csv" >/dev/null 2>&1 && fail "a missing CSV must fail"
touch "$work/plainfile"
"$program" --data "$work/plainfile" export "$work/c.csv" 2>"$work/err"; [ $? -eq 1 ] || fail "a data folder that is a file must fail"
grep -q 'cannot use' "$work/err" || fail "bad data folder message"

# kill -9 in the middle of an import: what was committed stays, whole.
records() { "$program" --data "$1" export "$work/n.csv" >/dev/null || fail "export of $1 after a crash"; echo $(($(wc -l < "$work/n.csv") - 1)); }
awk 'BEGIN { print "SortNumber,SKU,PartNumber"; srand(5);
             for (i = 1; i <= 400000; i++) printf "%d,S%08d,P%09d\r\n", i * 3, int(rand() * 1e8), int(rand() * 1e9) }' > "$work/big.csv"
crash() {  # folder: import big.csv there and kill it at its first progress line (a second in)
  "$program" --data "$1" import "$work/big.csv" > "$work/crash.log" 2>&1 &
  local pid=$! waited=0
  while ! grep -q 'rows read$' "$work/crash.log" && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
  kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
  grep -q "imported" "$work/crash.log" && fail "the import ended before it could be killed: $(cat "$work/crash.log")"
}
crash "$work/crash-empty"   # the bulk load: nothing or everything
[ "$(records "$work/crash-empty")" -eq 0 ] || fail "a killed bulk load left rows in the file"
"$program" --data "$work/crash-empty" import "$work/big.csv" > "$work/log" || fail "import after a killed bulk load"
ls "$work/crash-empty" | grep -q load- && fail "the killed load's file is still there"
printf 'SortNumber\n1\n2\n' > "$work/two.csv"
"$program" --data "$work/crash-some" import "$work/two.csv" >/dev/null || fail "two lines"
crash "$work/crash-some"    # transactions: the committed ones stay
n=$(records "$work/crash-some")
[ "$n" -gt 2 ] || fail "nothing was committed before the kill ($n records)"
"$program" --data "$work/crash-some" import "$work/big.csv" > "$work/log" || fail "import after a killed import"
grep -q "400000 rows read, $((400002 - n)) imported, $((n - 2)) skipped" "$work/log" ||
  fail "the file held $n records after the kill, but: $(tail -1 "$work/log")"
exit 0
