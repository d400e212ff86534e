#!/usr/bin/env bash
# Reading on a full disk (a small tmpfs filled to the last byte), where
# SQLite cannot grow a reader's shared-memory file: export, check, report
# and a list read the count as on a read-only folder, and a write says the
# disk is full.  Needs the right to mount (root); skips (77) without it.
set -u
program=$1 source=$2 work=$3
disk=$work/disk
trap 'umount "$disk" 2>/dev/null' EXIT
umount "$disk" 2>/dev/null
rm -rf "$work" && mkdir -p "$disk"
mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null || { echo "cannot mount a tmpfs; skipped"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

data=$disk/data
"$program" --data "$data" import "$source/tests/e2e/count_lines.csv" >/dev/null 2>&1 || fail "import"
# A list opened once while there is room makes the files beside the count.
printf 'menu "&File" "Standard EIP Browse"\nwindow "Physical Inventory Listing"\n' > "$work/open.script"
"$program" --data "$data" --headless --script "$work/open.script" >/dev/null || fail "the list with room on the disk"
"$program" --data "$data" export "$work/before.csv" >/dev/null || fail "export with room on the disk"
rm -f "$data"/*-shm "$data"/*-wal
head -c 2m /dev/zero > "$disk/filler" 2>/dev/null
[ "$(df --output=avail "$disk" | tail -1)" -eq 0 ] || fail "the disk is not full"

"$program" --data "$data" export "$work/after.csv" > "$work/out" 2> "$work/err" || fail "export on a full disk: $(cat "$work/err")"
cmp -s "$work/before.csv" "$work/after.csv" || fail "the export on a full disk differs"
[ ! -s "$work/err" ] || fail "export on a full disk warned: $(cat "$work/err")"
"$program" --data "$data" check > "$work/out" 2> "$work/err" || fail "check on a full disk: $(cat "$work/err")"
grep -q 'are whole' "$work/out" || fail "check: $(cat "$work/out")"
for r in r.csv r.pdf; do
  "$program" --data "$data" report "$work/$r" --lines all >/dev/null 2> "$work/err" || fail "report $r on a full disk: $(cat "$work/err")"
done

# A list opens and shows the lines; saving a quantity says the disk is full.
cat > "$work/list.script" <<SCRIPT
menu "&File" "Standard EIP Browse"
window "Physical Inventory Listing"
expect row ?BROWSE:1 2 "S-002" "Item number 2" "10.50" "0.00" ""
click ?BROWSE:1 row 2
click "&Edit Quantity"
type "15"
key Enter
expect message "You Should See This"
answer "OK"
expect message "Record was not updated" "An error (The data file PIDetail ($data/PIDETAIL.sqlite) cannot be written: the disk it is on is full; make room on it; the record was not written (database or disk is full (13))) was experienced when making changes to the PIDetail file."
answer "OK"
key Esc
SCRIPT
"$program" --data "$data" --headless --script "$work/list.script" > "$work/out" 2>&1 || fail "the list on a full disk: $(cat "$work/out")"
printf 'S-002\n' > "$work/scan.txt"
"$program" --data "$data" scan "$work/scan.txt" > "$work/out" 2> "$work/err"; status=$?
[ $status -eq 1 ] || fail "a scan on a full disk must exit 1, not $status"
grep -q 'the disk it is on is full' "$work/err" || fail "the scan does not say the disk is full: $(cat "$work/err")"

# With room again everything is as it was, and writes work.
rm -f "$disk/filler"
"$program" --data "$data" scan "$work/scan.txt" >/dev/null || fail "a scan with room again"
exit 0
