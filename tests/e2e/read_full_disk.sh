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
# A folder that holds the count lines and nothing beside them (copied from
# another station, say): the list makes its side files (the history, the
# review status) when it first opens, and on a full disk it cannot.
fresh=$disk/fresh
"$program" --data "$fresh" import "$source/tests/e2e/count_lines.csv" >/dev/null 2>&1 || fail "import into a second folder"
find "$fresh" -mindepth 1 ! -name PIDETAIL.sqlite -delete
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
list_script() {
  cat <<SCRIPT
menu "&File" "Standard EIP Browse"
window "Physical Inventory Listing"
expect row ?BROWSE:1 2 "S-002" "Item number 2" "10.50" "0.00" ""
click ?BROWSE:1 row 2
click "&Edit Quantity"
type "15"
key Enter
expect message "You Should See This"
answer "OK"
expect message "Record was not updated" "An error (The data file PIDetail ($1/PIDETAIL.sqlite) cannot be written: the disk it is on is full; make room on it; the record was not written (database or disk is full (13))) was experienced when making changes to the PIDetail file."
answer "OK"
key Esc
close
window "RUD Erez"
menu "&Count" "Count &Lines"
window "RUD Erez"
menu "&Count" "Count Re&view"
window "RUD Erez"
menu "&Count" "Count &History"
expect no message
expect windows "RUD Erez" "Count Lines" "Count Review" "Count History"
SCRIPT
}
printf 'S-002\n' > "$work/scan.txt"
for d in "$data" "$fresh"; do
  list_script "$d" > "$work/list.script"
  "$program" --data "$d" --headless --script "$work/list.script" > "$work/out" 2>&1 || fail "the list on a full disk in $d: $(cat "$work/out")"
  "$program" --data "$d" scan "$work/scan.txt" > "$work/out" 2> "$work/err"; status=$?
  [ $status -eq 1 ] || fail "a scan on a full disk in $d must exit 1, not $status"
  grep -q 'the disk it is on is full' "$work/err" || fail "the scan in $d does not say the disk is full: $(cat "$work/err")"
done
[ ! -e "$fresh/CNTHIST.sqlite" ] && [ ! -e "$fresh/REVIEWSTATUS.sqlite" ] || fail "side files were made on a full disk"

# With room again everything is as it was, and writes work; the folder
# without side files gets them now.
rm -f "$disk/filler"
for d in "$data" "$fresh"; do
  "$program" --data "$d" scan "$work/scan.txt" >/dev/null || fail "a scan with room again in $d"
done
"$program" --data "$fresh" history "$work/history.csv" >/dev/null 2>&1 || fail "history with room again"
grep -q 'S-002' "$work/history.csv" || fail "the scan with room again is not in the history: $(cat "$work/history.csv")"
exit 0
