#!/usr/bin/env bash
# The report on a full and on a read-only file system (small tmpfs mounts):
# a failure is reported as one, exits 1, and leaves neither the file nor
# its temporary beside it.  Needs to mount (root); skipped otherwise.
set -u
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; umount "$work/mnt" 2>/dev/null; exit 1; }

"$program" demo "$work/demo" >/dev/null || fail "demo"
mkdir -p "$work/mnt"
mount -t tmpfs -o size=40k tmpfs "$work/mnt" 2>/dev/null || { echo "cannot mount a tmpfs here: skipped"; exit 77; }

# What fits is written: the file system itself works.
# (The demonstration report: about 18 KB of CSV for the differences, 22 KB
# for all lines, 59 KB of PDF.)
"$program" --data "$work/demo" report "$work/mnt/small.csv" >/dev/null || fail "a small report"
rm -f "$work/mnt/small.csv"
for f in big.pdf big.csv; do
  # The CSV needs a disk that is fuller still.
  [ "$f" = big.csv ] && head -c 24k /dev/zero > "$work/mnt/filler"
  "$program" --data "$work/demo" report "$work/mnt/$f" --lines all >/dev/null 2>"$work/log"
  [ $? -eq 1 ] || fail "$f on a full disk must exit 1"
  grep -q "report: $work/mnt/$f: The .* file could not be written" "$work/log" || fail "$f: $(cat "$work/log")"
  rm -f "$work/mnt/filler"
  [ -z "$(ls -A "$work/mnt")" ] || fail "$f left $(ls "$work/mnt")"
done

mount -o remount,ro "$work/mnt" || fail "remount read-only"
for f in r.pdf r.csv; do
  "$program" --data "$work/demo" report "$work/mnt/$f" >/dev/null 2>"$work/log"
  [ $? -eq 1 ] || fail "$f on a read-only file system must exit 1"
  grep -q "report: $work/mnt/$f: The .* file cannot be created" "$work/log" || fail "$f: $(cat "$work/log")"
done
umount "$work/mnt"
exit 0
