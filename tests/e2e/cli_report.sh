#!/usr/bin/env bash
# The report command: a PDF of the demonstration data whose text (read back
# with pdftotext) has the title, the headers on every page, "Page N of M"
# and the same grand total as the CSV; the choice of lines; bad arguments.
set -u
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" demo "$work/demo" >/dev/null || fail "demo"
"$program" --data "$work/demo" report "$work/all.pdf" --lines all >"$work/log" || fail "report all.pdf"
grep -q 'report: All lines written to' "$work/log" || fail "report says what it wrote"
"$program" --data "$work/demo" report "$work/all.csv" --lines all >/dev/null || fail "report all.csv"
[ ! -e "$work/all.pdf.part" ] && [ ! -e "$work/all.csv.part" ] || fail "a temporary file was left"

pages=$(pdfinfo "$work/all.pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" -ge 2 ] || fail "300 lines fit on $pages page(s)"
for p in $(seq 1 "$pages"); do
  pdftotext -f "$p" -l "$p" -layout "$work/all.pdf" "$work/page.txt" || fail "pdftotext page $p"
  grep -q 'Stock Count Variance' "$work/page.txt" || fail "no title on page $p"
  grep -q "Page $p of $pages" "$work/page.txt" || fail "no 'Page $p of $pages'"
  # Searchable as set: no ligature hides "Difference" from a reader.
  for h in SKU Description 'Old On Hand' 'New On Hand' Difference Cost Value; do
    grep -q "$h" "$work/page.txt" || fail "no header $h on page $p"
  done
  grep -q 'Data: .*demo' "$work/page.txt" || fail "no data folder on page $p"
  grep -q 'All lines' "$work/page.txt" || fail "no choice of lines on page $p"
done
# The grand total is on the last page and is the CSV's.
total=$(tail -n 1 "$work/all.csv" | tr -d '\r')
case "$total" in ,,"Grand total",*) ;; *) fail "the CSV does not end with the grand total: $total" ;; esac
value=${total##*,}
pdftotext -f "$pages" -l "$pages" -layout "$work/all.pdf" - | grep 'Grand total' | grep -q -- "$value" ||
  fail "the PDF's grand total is not $value"
[ "$(grep -c ',,Department .* total,' "$work/all.csv")" -eq 12 ] || fail "12 departments, 12 subtotals"

# The paper is the station's: A4 by default, Letter where LC_PAPER says so
# (the test makes the en_US locale where the machine lacks it).
pdfinfo "$work/all.pdf" | grep -q 'Page size: *595\(\.[0-9]*\)\? x 842' || fail "not A4: $(pdfinfo "$work/all.pdf" | grep 'Page size')"
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
  localedef -i en_US -f UTF-8 en_US.UTF-8 2>/dev/null || fail "cannot make the en_US.UTF-8 locale"
fi
LC_PAPER=en_US.UTF-8 "$program" --data "$work/demo" report "$work/letter.pdf" >/dev/null || fail "report letter.pdf"
pdfinfo "$work/letter.pdf" | grep -q 'Page size: *612 x 792' || fail "not Letter: $(pdfinfo "$work/letter.pdf" | grep 'Page size')"
letterpages=$(pdfinfo "$work/letter.pdf" | sed -n 's/^Pages: *//p')
pdftotext -f "$letterpages" -l "$letterpages" -layout "$work/letter.pdf" - | grep -q "Page $letterpages of $letterpages" ||
  fail "Letter: no page number on its last page"

# Totals far wider than their columns still print every digit and the sign.
printf 'SortNumber,SKU,Description,OldOnHand,NewOnHand,Cost,Department\n' > "$work/big.csv"
for i in 1 2 3 4 5 6; do printf '%d,B-%d,big,99999.99,0,9999999999.999,10\n' "$i" "$i" >> "$work/big.csv"; done
"$program" --data "$work/big" import "$work/big.csv" >/dev/null || fail "import big.csv"
"$program" --data "$work/big" report "$work/big.pdf" >/dev/null || fail "report big.pdf"
"$program" --data "$work/big" report "$work/bigr.csv" >/dev/null || fail "report bigr.csv"
bigtotal=$(tail -n 1 "$work/bigr.csv" | tr -d '\r')
pdftotext -layout "$work/big.pdf" - | grep 'Grand total' > "$work/bigline"
for v in $(echo "$bigtotal" | tr ',' ' ' | grep -o -- '-\?[0-9][0-9.]*'); do
  grep -q -- " $v\b" "$work/bigline" || fail "the PDF's grand total lacks $v: $(cat "$work/bigline")"
done

"$program" --data "$work/demo" report "$work/uncounted.csv" --lines uncounted >/dev/null || fail "uncounted"
"$program" --data "$work/demo" report "$work/diff.csv" >/dev/null || fail "differences by default"
[ "$(wc -l < "$work/uncounted.csv")" -lt "$(wc -l < "$work/all.csv")" ] || fail "uncounted is not fewer lines"
[ "$(wc -l < "$work/diff.csv")" -lt "$(wc -l < "$work/all.csv")" ] || fail "differences is not fewer lines"

# The report's CSV is opened in spreadsheets: no cell runs as a formula.
# The export is the program's own interchange file and stays exact.
printf 'SortNumber,SKU,Description,OldOnHand,NewOnHand,Department\n1,=1+1,@SUM(A1),0,2,10\n' > "$work/formula.csv"
"$program" --data "$work/formula" import "$work/formula.csv" >/dev/null || fail "import formula.csv"
"$program" --data "$work/formula" report "$work/formula-report.csv" >/dev/null || fail "report formula-report.csv"
grep -q "^10,'=1+1,'@SUM(A1),0.00,2.00," "$work/formula-report.csv" || fail "the report's formula cells: $(cat "$work/formula-report.csv")"
"$program" --data "$work/formula" export "$work/formula-export.csv" >/dev/null || fail "export formula"
grep -q ',=1+1,@SUM(A1),' "$work/formula-export.csv" || fail "the export must stay exact: $(cat "$work/formula-export.csv")"

"$program" --data "$work/demo" report "$work/x.pdf" --lines some 2>"$work/err"; [ $? -eq 2 ] || fail "--lines some must exit 2"
grep -q -- '--lines takes differences, uncounted or all' "$work/err" || fail "--lines message"
"$program" --data "$work/demo" export "$work/x.csv" --lines all 2>"$work/err"; [ $? -eq 2 ] || fail "--lines without report must exit 2"
grep -q -- '--lines goes with report' "$work/err" || fail "--lines without report message"
"$program" --data "$work/demo" report "$work/x.txt" 2>"$work/log"; [ $? -eq 1 ] || fail "report x.txt must fail"
grep -q 'must end in .pdf or .csv' "$work/log" || fail ".txt message"
[ ! -e "$work/x.txt" ] || fail "x.txt was written"
"$program" --data "$work/demo" report "$work/no/such/dir/r.csv" 2>"$work/log"; [ $? -eq 1 ] || fail "unwritable path must fail"
exit 0
