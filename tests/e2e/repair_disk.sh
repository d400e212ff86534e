#!/usr/bin/env bash
# check, rebuild and export where the disk cannot take it: a rebuild on a
# full disk (a small tmpfs) fails, says why and leaves the file whole with
# no scrap of the new one; on a read-only mount check and export work and
# a rebuild is refused with the reason.  Needs the right to mount (root);
# skips (77) without it.
set -u
program=$1 work=$2
disk=$work/disk
cleanup() { umount "$disk" 2>/dev/null; }
trap cleanup EXIT
umount "$disk" 2>/dev/null
rm -rf "$work" && mkdir -p "$disk"
fail() { echo "FAIL: $*" >&2; exit 1; }

awk 'BEGIN { print "SortNumber,SKU,Description,Vendor,PartNumber";
             srand(5); for (i = 1; i <= 20000; i++) printf "%d,S%08d,Item %d in a box,V%d,P%09d\n", i, int(rand() * 1e8), i, i % 50, int(rand() * 1e9) }' \
  > "$work/lines.csv"
"$program" --data "$work/made" import "$work/lines.csv" >/dev/null || fail "import"
size=$(stat -c %s "$work/made/PIDETAIL.sqlite")
records() { "$program" --data "$1" export "$work/out.csv" >/dev/null || fail "export of $1"; echo $(($(wc -l < "$work/out.csv") - 1)); }

# Room for the file and a third of a copy: the rebuild's new file cannot fit.
mount -t tmpfs -o size=$((size * 4 / 3 / 1024 + 64))k tmpfs "$disk" 2>/dev/null || { echo "cannot mount a tmpfs; skipped"; exit 77; }
mkdir "$disk/data" && cp "$work/made/PIDETAIL.sqlite" "$disk/data/" || fail "copy"
"$program" --data "$disk/data" rebuild > "$work/rebuild.log" 2>&1
[ $? -eq 1 ] || fail "a rebuild on a full disk must exit 1: $(cat "$work/rebuild.log")"
grep -q "the file is as it was" "$work/rebuild.log" || fail "no word of the file: $(cat "$work/rebuild.log")"
grep -q "disk is full" "$work/rebuild.log" || fail "the reason is not told: $(cat "$work/rebuild.log")"
ls "$disk/data" | grep -q "\.new-" && fail "the new file was left behind: $(ls "$disk/data")"
"$program" --data "$disk/data" check > "$work/check.log" 2>&1 || fail "check after a failed rebuild: $(cat "$work/check.log")"
[ "$(records "$disk/data")" -eq 20000 ] || fail "records lost"

# Read-only: check and export work, a rebuild cannot.
mount -o remount,ro "$disk" || fail "remount read-only"
"$program" --data "$disk/data" check > "$work/check.log" 2>&1 || fail "check on a read-only mount: $(cat "$work/check.log")"
grep -q "20000 records read; the records and keys of PIDetail are whole" "$work/check.log" || fail "check said: $(cat "$work/check.log")"
[ "$(records "$disk/data")" -eq 20000 ] || fail "export on a read-only mount"
"$program" --data "$disk/data" rebuild > "$work/rebuild.log" 2>&1
[ $? -eq 1 ] || fail "a rebuild on a read-only mount must exit 1"
grep -q "cannot be written to" "$work/rebuild.log" || fail "the reason is not told: $(cat "$work/rebuild.log")"
exit 0
