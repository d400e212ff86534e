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

# Results on standard output, every failure and warning on standard error;
# a skipped row fails the import, which says how many.
printf 'sku,SortNumber\nA1,1\nB2,1\n' > "$work/bad.csv"
"$program" --data "$work/bad" import "$work/bad.csv" > "$work/out" 2> "$work/err"; status=$?
[ $status -eq 1 ] || fail "import with a skipped row must exit 1, not $status"
grep -qx 'import: 2 rows read, 1 imported, 1 skipped' "$work/out" || fail "import summary: $(cat "$work/out")"
grep -q 'bad.csv:3: skipped' "$work/err" || fail "the bad row is not named by its line on stderr"
grep -q '1 row was skipped' "$work/err" || fail "the count of skipped rows: $(cat "$work/err")"
grep -q skipped: "$work/out" && fail "a skipped row on stdout"
printf 'sku,SortNumber\nA1,\nB2,x\n' > "$work/none.csv"
"$program" --data "$work/none" import "$work/none.csv" >/dev/null 2>&1 && fail "import with every row skipped must fail"
"$program" --data "$work/bad" import "$work/missing.csv" > "$work/out" 2> "$work/err" && fail "a missing CSV must fail"
[ ! -s "$work/out" ] && grep -q 'missing.csv cannot be read' "$work/err" || fail "a missing CSV on stderr only"
"$program" --data "$work/bad" export "$work/bad-out.csv" > "$work/out" 2> "$work/err" || fail "export"
grep -q '^export: 1 records written to ' "$work/out" && [ ! -s "$work/err" ] || fail "export's result on stdout only"
"$program" --data "$work/bad" check > "$work/out" 2> "$work/err" || fail "check"
grep -q 'are whole' "$work/out" && [ ! -s "$work/err" ] || fail "check's result on stdout only"
printf 'A1\nZZ\n' > "$work/scans.txt"
"$program" --data "$work/bad" scan "$work/scans.txt" > "$work/out" 2> "$work/err"
grep -q 'ZZ: not counted' "$work/err" && ! grep -q 'not counted:' "$work/out" && grep -q '^scan: 2 scans' "$work/out" ||
  fail "scan: a scan that did not count on stderr, the totals on stdout"

# A read command on a folder without count lines is refused and makes nothing.
mkdir "$work/empty"
for command in "export $work/e.csv" "report $work/r.csv" check rebuild; do
  for folder in "$work/nowhere" "$work/empty"; do
    "$program" --data "$folder" $command > "$work/out" 2> "$work/err"; status=$?
    [ $status -eq 1 ] || fail "$command in $folder must exit 1, not $status"
    grep -qx "rud-erez: no count lines in $folder" "$work/err" || fail "$command in $folder: $(cat "$work/err")"
  done
done
[ ! -e "$work/nowhere" ] && [ -z "$(ls -A "$work/empty")" ] && [ ! -e "$work/e.csv" ] && [ ! -e "$work/r.csv" ] ||
  fail "a refused read command made something"
"$program" --data "$work/bad" --user-data export "$work/e.csv" 2> "$work/err"; [ $? -eq 2 ] || fail "--data with --user-data must exit 2"
grep -q -- '--data and --user-data' "$work/err" || fail "--data with --user-data message"

# Where export and report write: a file by its temporary name and a rename;
# a pipe, a device and standard output ("-") as they are; never a link.
cd "$work" || fail "cd"   # where a file named - would appear
"$program" --data "$work/demo" export - > "$work/stdout.csv" 2> "$work/err" || fail "export -"
cmp -s "$work/a.csv" "$work/stdout.csv" || fail "export - is not the export"
grep -q 'records written to -' "$work/err" || fail "export - says what it did on stderr"
[ ! -e "$work/-" ] && [ ! -e "$work/-.part" ] || fail "export - made a file named -"
"$program" --data "$work/demo" report - --lines all > "$work/stdout-report.csv" 2>/dev/null || fail "report -"
"$program" --data "$work/demo" report "$work/report.csv" --lines all >/dev/null || fail "report.csv"
cmp -s "$work/report.csv" "$work/stdout-report.csv" || fail "report - is not the CSV report"
for command in export report; do
  mkfifo "$work/fifo.csv"
  cat "$work/fifo.csv" > "$work/from-fifo.csv" &
  reader=$!
  "$program" --data "$work/demo" $command "$work/fifo.csv" >/dev/null || { kill $reader; fail "$command into a FIFO"; }
  [ -p "$work/fifo.csv" ] || { kill $reader; fail "$command replaced the FIFO"; }
  wait $reader
  [ -s "$work/from-fifo.csv" ] || fail "$command wrote nothing into the FIFO"
  rm -f "$work/fifo.csv"
done
# A device of its own (a fault here must not replace the system's /dev/null).
if mknod -m 666 "$work/null" c 1 3 2>/dev/null; then
  "$program" --data "$work/demo" export "$work/null" >/dev/null || fail "export into a character device"
  [ -c "$work/null" ] || fail "export replaced the character device"
fi
echo keep > "$work/victim"
ln -s "$work/victim" "$work/link.csv"
for command in export report; do
  "$program" --data "$work/demo" $command "$work/link.csv" > "$work/out" 2> "$work/err"; status=$?
  [ $status -eq 1 ] || fail "$command through a link must exit 1, not $status"
  grep -q "link.csv is a symbolic link" "$work/err" || fail "$command through a link: $(cat "$work/err")"
  [ -L "$work/link.csv" ] && [ "$(cat "$work/victim")" = keep ] || fail "$command wrote through or over the link"
done
ln -s "$work/victim" "$work/planted.csv.part"
"$program" --data "$work/demo" export "$work/planted.csv" >/dev/null || fail "export beside a planted link"
[ "$(cat "$work/victim")" = keep ] && cmp -s "$work/a.csv" "$work/planted.csv" || fail "export wrote through FILE.part"
touch "$work/plainfile"
"$program" --data "$work/plainfile" import "$work/bad.csv" 2>"$work/err"; [ $? -eq 1 ] || fail "a data folder that is a file must fail"
grep -q 'cannot use' "$work/err" || fail "bad data folder message"

# Links in the data folder: a linked data file is opened by no command (a
# scan would write through it), and a linked settings file is neither read
# nor written, which the program says once, on the console and in the log.
mkdir "$work/linked"
cp "$work/demo/PIDETAIL.sqlite" "$work/real.sqlite"
ln -s ../real.sqlite "$work/linked/PIDETAIL.sqlite"
sum=$(md5sum < "$work/real.sqlite")
echo SKU-82744 > "$work/one-scan.txt"
for command in "scan $work/one-scan.txt" "export $work/l.csv" check; do
  "$program" --data "$work/linked" $command >/dev/null 2>&1 && fail "$command through a linked data file must fail"
done
[ "$(md5sum < "$work/real.sqlite")" = "$sum" ] && [ -L "$work/linked/PIDETAIL.sqlite" ] || fail "a command wrote through the linked data file"
cp -r "$work/demo" "$work/inilink"
printf '[Main]\nXPos=77\n' > "$work/real.ini"
rm -f "$work/inilink/Zimbrot.INI" && ln -s ../real.ini "$work/inilink/Zimbrot.INI"
"$program" --data "$work/inilink" export "$work/i.csv" > "$work/out" 2> "$work/err" || fail "export beside a linked settings file"
[ "$(grep -c 'Zimbrot.INI" is not used: it is a symbolic link' "$work/err")" -eq 1 ] || fail "said once on stderr: $(cat "$work/err")"
[ "$(grep -c 'window positions are not kept' "$work/inilink/WyxError.Log")" -eq 1 ] || fail "said once in the error log"
grep -q 'not used' "$work/out" && fail "the notice on stdout"
[ "$(cat "$work/real.ini")" = "$(printf '[Main]\nXPos=77')" ] && [ -L "$work/inilink/Zimbrot.INI" ] || fail "the linked settings file was written"

# kill -9 in the middle of an import: what was committed stays, whole.
records() { "$program" --data "$1" export "$work/n.csv" >/dev/null || fail "export of $1 after a crash"; echo $(($(wc -l < "$work/n.csv") - 1)); }
awk 'BEGIN { print "SortNumber,SKU,PartNumber"; srand(5);
             for (i = 1; i <= 400000; i++) printf "%d,S%08d,P%09d\r\n", i * 3, int(rand() * 1e8), int(rand() * 1e9) }' > "$work/big.csv"
# Rows of a folder's count lines as committed now, read beside a running
# import as another station would.
committed() { sqlite3 -readonly "$1/PIDETAIL.sqlite" 'SELECT count(*) FROM records' 2>/dev/null || echo 0; }
crash() {  # folder [rows]: import big.csv there and kill it at its first progress line
           # or, given rows, once more than that many are committed
  "$program" --data "$1" import "$work/big.csv" > "$work/crash.log" 2>&1 &
  local pid=$! waited=0
  if [ -n "${2:-}" ]; then
    while [ "$(committed "$1")" -le "$2" ] && [ $waited -lt 600 ]; do sleep 0.05; waited=$((waited + 1)); done
  else
    while ! grep -q 'rows read$' "$work/crash.log" && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
  fi
  kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
  grep -q "imported" "$work/crash.log" && fail "the import ended before it could be killed: $(cat "$work/crash.log")"
}
crash "$work/crash-empty"   # the bulk load: nothing or everything
[ "$(records "$work/crash-empty")" -eq 0 ] || fail "a killed bulk load left rows in the file"
"$program" --data "$work/crash-empty" import "$work/big.csv" > "$work/log" || fail "import after a killed bulk load"
ls "$work/crash-empty" | grep -q load- && fail "the killed load's file is still there"
printf 'SortNumber\n1\n2\n' > "$work/two.csv"
"$program" --data "$work/crash-some" import "$work/two.csv" >/dev/null || fail "two lines"
crash "$work/crash-some" 2  # transactions: the committed ones stay
n=$(records "$work/crash-some")
[ "$n" -gt 2 ] || fail "nothing was committed before the kill ($n records)"
"$program" --data "$work/crash-some" import "$work/big.csv" > "$work/log" 2>/dev/null
[ $? -eq 1 ] || fail "import after a killed import skips the rows already in and must exit 1"
grep -q "400000 rows read, $((400002 - n)) imported, $((n - 2)) skipped" "$work/log" ||
  fail "the file held $n records after the kill, but: $(tail -1 "$work/log")"
exit 0
