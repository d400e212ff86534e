#!/usr/bin/env bash
# A dump of a list window tells the same on both presenters: the window's
# place and size in dialog units, every control, the list's headers and
# cells.  Only an entry's blank padding, which the desktop does not show,
# may differ.  Run on a desktop (with_desktop.sh).
#   dump_both.sh PROGRAM DATA
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1 data=$2
rm -rf "$data" && mkdir -p "$data/headless" "$data/desktop"
cat >"$data/dump.script" <<'SCRIPT'
window "RUD Erez"
menu "&File" "Standard EIP Browse"
menu "&File" "Saving the User From Himself"
window "Physical Inventory Listing" 1
activate
key Down on ?BROWSE:1
dump
window "Physical Inventory Listing" 2
activate
dump
SCRIPT
for p in headless desktop; do
  "$program" --data "$data/$p" import "$here/count_lines.csv" >/dev/null || exit 1
done
"$program" --data "$data/headless" --headless --script "$data/dump.script" >"$data/headless.txt" || exit 1
"$program" --data "$data/desktop" --script "$data/dump.script" >"$data/desktop.txt" || exit 1
unpad() { sed -E "s/' +'/''/" "$1"; }
grep -q "^window .* at [1-9][0-9]*,[1-9][0-9]* size [0-9]*x[0-9]*" "$data/desktop.txt" ||
  { echo "the desktop dump has no cascaded place and size" >&2; cat "$data/desktop.txt" >&2; exit 1; }
diff <(unpad "$data/headless.txt") <(unpad "$data/desktop.txt") ||
  { echo "the dumps differ (< headless, > desktop)" >&2; exit 1; }
