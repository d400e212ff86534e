#!/usr/bin/env bash
# Quantities in "rud-erez scan FILE" are read as the station writes numbers:
# with a decimal point "2,5" is no number, with a decimal comma (de_DE) it
# is 2.50; a quantity with more decimals than New On Hand keeps does not
# count; a code that is not UTF-8 (Latin-1 "Caf\xe9") counts nothing.  The
# decimal-comma locale is made here, so the test runs anywhere.
set -u
program=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work/locale"
fail() { echo "FAIL: $*" >&2; exit 1; }
newonhand() {  # the New On Hand of the line with SKU $1, from an export
  "$program" --data "$work/data" export "$work/out.csv" >/dev/null || fail "export"
  awk -F, -v sku="$1" 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
                       $col["PID:SKU"] == sku { print $col["PID:NEWONHAND"] }' "$work/out.csv"
}
localedef -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" >/dev/null 2>&1
[ -f "$work/locale/de_DE.UTF-8/LC_NUMERIC" ] || fail "cannot make the de_DE.UTF-8 locale"

"$program" --data "$work/data" import "$source/tests/e2e/scan_lines.csv" >/dev/null 2>&1 || fail "import"
printf 'A-100,2,5\nA-200,1.5\nC-500,0.004\nB-300,1,234.5\nCaf\351,1\n' > "$work/scans.txt"

LC_ALL=C.UTF-8 "$program" --data "$work/data" scan "$work/scans.txt" > "$work/point.log" 2>&1
grep -q "scans.txt:1: A-100: not counted: the quantity is not a number" "$work/point.log" || { cat "$work/point.log"; fail "2,5 with a decimal point"; }
grep -q "scans.txt:3: C-500: not counted: the quantity has more decimals than New On Hand holds" "$work/point.log" || { cat "$work/point.log"; fail "0.004"; }
grep -q "scans.txt:5: not counted: the code is not UTF-8 text" "$work/point.log" || { cat "$work/point.log"; fail "a Latin-1 code"; }
[ "$(newonhand A-100)" = 0.00 ] || fail "A-100 counted with a decimal point"
[ "$(newonhand A-200)" = 3.50 ] || fail "A-200 should be 3.50 after 1.5"
[ "$(newonhand B-300)" = 1234.50 ] || fail "B-300 should be 1234.50 after 1,234.5"
[ "$(newonhand C-500)" = 0.00 ] || fail "C-500 counted 0.004"

LOCPATH="$work/locale" LC_ALL=de_DE.UTF-8 "$program" --data "$work/data" scan "$work/scans.txt" > "$work/comma.log" 2>&1
grep -q "scans.txt:2: A-200: not counted: the quantity is not a number" "$work/comma.log" || { cat "$work/comma.log"; fail "1.5 with a decimal comma"; }
grep -q "scans.txt:4: B-300: not counted: the quantity is not a number" "$work/comma.log" || { cat "$work/comma.log"; fail "1,234.5 with a decimal comma"; }
[ "$(newonhand A-100)" = 2.50 ] || fail "A-100 should be 2.50 after 2,5 with a decimal comma"
[ "$(newonhand A-200)" = 3.50 ] || fail "A-200 counted 1.5 with a decimal comma"
exit 0
