#!/usr/bin/env bash
# The settings check of run_script.sh reads sections: an entry counts only
# in the section the expectation names.
set -u
work=$1
check="$(dirname "$0")/ini_expect.sh"
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
cat > "$work/Zimbrot.INI" <<'INI'
[Main]
XPos=0
Width=381

[STDBrowse]
YPos=12
INI
meets() { printf "$1" > "$work/expect"; "$check" "$work/expect" "$work/Zimbrot.INI" 2>"$work/err"; }

meets '[STDBrowse]\nYPos=12\n[Main]\nXPos=0\nWidth=381\n' || fail "entries in their sections: $(cat "$work/err")"
meets '[stdbrowse]\nYPos=12\n' || fail "a section name in another case"
meets '[STDBrowse]\n[Main]\n' || fail "sections alone"
# An entry of [Main] does not stand in for one missing from [STDBrowse].
meets '[STDBrowse]\nXPos=0\n' && fail "XPos=0 of [Main] was taken for [STDBrowse]"
grep -q 'XPos=0 in section \[STDBrowse\]' "$work/err" || fail "the message does not name the section: $(cat "$work/err")"
meets '[Lists]\n' && fail "a missing section passed"
meets '[Main]\nXPos=01\n' && fail "a line must match whole"
exit 0
