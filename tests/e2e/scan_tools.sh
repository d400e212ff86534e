#!/usr/bin/env bash
# "rud-erez scan FILE": stored scans applied as the window applies them,
# every line that did not count named with its line number, the exit
# status; and two stations scanning the same item at once, 500 scans each,
# ending exactly 1000 higher.
set -u
program=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
newonhand() {  # the New On Hand of the line with SKU $1, from an export
  "$program" --data "$work/data" export "$work/out.csv" >/dev/null || fail "export"
  awk -F, -v sku="$1" 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
                       $col["PID:SKU"] == sku { print $col["PID:NEWONHAND"] }' "$work/out.csv"
}

"$program" --data "$work/data" import "$source/tests/e2e/scan_lines.csv" >/dev/null || fail "import"

printf '# from the stockroom scanner\na-100\nA-200,2.5\n\nZZZ-1\nP-9\nP-5,3\nA-100,lots\n' > "$work/scans.txt"
"$program" --data "$work/data" scan "$work/scans.txt" > "$work/log" 2> "$work/err"; status=$?
[ "$status" -eq 1 ] || fail "scans that did not count must exit 1, got $status"
grep -qx "$work/scans.txt:5: ZZZ-1: not counted: not on the count list" "$work/err" || fail "unknown code line"
grep -qx "$work/scans.txt:6: P-9: not counted: matches 2 lines" "$work/err" || fail "ambiguous code line"
grep -qx "$work/scans.txt:8: A-100: not counted: the quantity is not a number" "$work/err" || fail "bad quantity line"
grep -qx "scan: 6 scans, 3 lines counted, 3 not counted" "$work/log" || { cat "$work/log"; fail "summary"; }
[ "$(newonhand A-100)" = 1.00 ] || fail "A-100 should be 1.00"
[ "$(newonhand A-200)" = 4.50 ] || fail "A-200 should be 4.50"
[ "$(newonhand C-500)" = 3.00 ] || fail "C-500 should be 3.00"

# New On Hand holds at most 99999.99, as PIDetail declares it.
printf 'A-200,99995.49\nA-200,0.01\n' > "$work/edge.txt"
"$program" --data "$work/data" scan "$work/edge.txt" 2> "$work/log" >/dev/null
grep -q "^$work/edge.txt:2: A-200: not counted: New On Hand would be 100000" "$work/log" || { cat "$work/log"; fail "past the field's range"; }
[ "$(newonhand A-200)" = 99999.99 ] || fail "A-200 should be 99999.99"

printf 'A-100\nC-500,1\n' > "$work/good.txt"
"$program" --data "$work/data" scan "$work/good.txt" >/dev/null || fail "scans that all counted must exit 0"
"$program" --data "$work/data" scan "$work/missing.txt" >/dev/null 2>&1 && fail "a missing file must fail"

# Two stations, one item.
for i in $(seq 500); do echo B-300; done > "$work/burst.txt"
before=$(newonhand B-300)
"$program" --data "$work/data" scan "$work/burst.txt" > "$work/a.log" &
"$program" --data "$work/data" scan "$work/burst.txt" > "$work/b.log"; second=$?
wait $!; first=$?
[ "$first" -eq 0 ] && [ "$second" -eq 0 ] || fail "a station's scans did not all count ($first, $second)"
after=$(newonhand B-300)
[ "$before" = 0.00 ] && [ "$after" = 1000.00 ] || fail "two stations: $before became $after, not 1000.00"
exit 0
