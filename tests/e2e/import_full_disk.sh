#!/usr/bin/env bash
# Import onto a full disk (a small tmpfs): the import stops, exits 1 and
# says how many of its rows are in the file; an export then finds exactly
# those.  Into an empty file (the bulk load) that is none, and no scrap
# of the load is left behind.  Needs the right to mount (root); skips
# (77) without it.
set -u
program=$1 work=$2
disk=$work/disk
# By their own names: `disk` names the second disk later on.
cleanup() { umount "$work/disk" "$work/tmp" "$work/disk2" 2>/dev/null; }
trap cleanup EXIT
umount "$disk" "$work/disk2" 2>/dev/null
rm -rf "$work" && mkdir -p "$disk"
mount -t tmpfs -o size=16m tmpfs "$disk" 2>/dev/null || { echo "cannot mount a tmpfs; skipped"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

awk 'BEGIN { print "SortNumber,SKU,Description,Vendor,PartNumber";
             srand(3); for (i = 1; i <= 200000; i++) printf "%d,S%08d,Item %d in a box,V%d,P%09d\r\n", i * 7, int(rand() * 1e8), i, i % 50, int(rand() * 1e9) }' \
  > "$work/big.csv"
printf 'SortNumber,SKU\n1,FIRST\n2,SECOND\n' > "$work/small.csv"
records() { "$program" --data "$1" export "$work/out.csv" >/dev/null || fail "export of $1"; echo $(($(wc -l < "$work/out.csv") - 1)); }

# An empty file: loaded in bulk, so all or nothing.
"$program" --data "$disk/empty" import "$work/big.csv" > "$work/log1" 2>&1
[ $? -eq 1 ] || fail "a failed import must exit 1: $(tail -3 "$work/log1")"
grep -q "none of the rows of .* are in PIDetail" "$work/log1" || fail "no count in: $(tail -3 "$work/log1")"
grep -q "disk is full" "$work/log1" || fail "the reason is not told: $(tail -3 "$work/log1")"
[ "$(records "$disk/empty")" -eq 0 ] || fail "rows in the file after a failed bulk load"
ls "$disk/empty" | grep -q load- && fail "the bulk load left its file behind"

# Room for the data but a full temporary folder: the keys are sorted in
# memory instead, and every row is in.
tmp=$work/tmp
mkdir -p "$tmp"
mount -t tmpfs -o size=64k tmpfs "$tmp" || fail "cannot mount the temporary folder"
SQLITE_TMPDIR=$tmp TMPDIR=$tmp "$program" --data "$work/roomy" import "$work/big.csv" > "$work/log0" 2>&1 ||
  fail "a full temporary folder failed the import: $(tail -3 "$work/log0")"
umount "$tmp"
[ "$(records "$work/roomy")" -eq 200000 ] || fail "the import with a full temporary folder lost rows"

# A file with lines: written in transactions, so some are in.  Each line
# also has its entry in the count history, so a transaction takes more room
# than a bulk load's rows do: a disk of its own, with room for some.
disk=$work/disk2
mkdir -p "$disk"
mount -t tmpfs -o size=32m tmpfs "$disk" || fail "cannot mount a second tmpfs"
"$program" --data "$disk/some" import "$work/small.csv" >/dev/null || fail "small import"
"$program" --data "$disk/some" import "$work/big.csv" > "$work/log2" 2>&1
[ $? -eq 1 ] || fail "a failed import must exit 1: $(tail -3 "$work/log2")"
n=$(sed -n 's/^import: \([0-9]*\) rows of .* are in PIDetail.*/\1/p' "$work/log2")
[ -n "$n" ] && [ "$n" -gt 0 ] || fail "no count in: $(tail -3 "$work/log2")"
[ "$(records "$disk/some")" -eq $((n + 2)) ] || fail "the file holds $(records "$disk/some") records, the import said $n + 2"
exit 0
