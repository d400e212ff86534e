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
exit 0
