#!/usr/bin/env bash
# A script run ends the program: a script that fails, does not parse or is
# empty ends it at once with status 1, also while a list waits in a message
# box; and the desktop program started where there is no display says so in
# one line and exits 1.
#   program_ends.sh [--desktop] PROGRAM WORK
set -u
presenter=--headless
if [ "${1:-}" = --desktop ]; then presenter="" && shift; fi
program=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
"$program" --data "$work/data" import "$(dirname "$0")/count_lines.csv" >/dev/null || fail "import"

# run NAME LINE...: runs a script of these lines; its status is in $status.
run() {
  local name=$1
  shift
  printf '%s\n' "$@" > "$work/$name.script"
  timeout 30 "$program" --data "$work/data" $presenter --script "$work/$name.script" \
    >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  [ $status -ne 124 ] || fail "$name: the program did not end"
}
said() { grep -q -- "$2" "$work/$1.err" || fail "$1: no \"$2\" in: $(cat "$work/$1.err")"; }

run empty ""
[ $status -eq 1 ] || fail "empty: status $status"
said empty "the script has no steps"

run comments "# nothing but a comment" ""
[ $status -eq 1 ] || fail "comments only: status $status"

run unparsable 'expect windows "RUD Erez"' 'frob 3'
[ $status -eq 1 ] || fail "unparsable: status $status"
said unparsable 'line 2: unknown action "frob"'

edit=('menu "&File" "Standard EIP Browse"' 'window "Physical Inventory Listing"'
      'click ?BROWSE:1 row 2' 'click "&Edit Quantity"' 'type "15"' 'key Enter'
      'expect message "You Should See This"')
# The list's thread waits in the message box when the script fails.
run failed_in_box "${edit[@]}" 'expect no message'
[ $status -eq 1 ] || fail "failed with a message box open: status $status"
said failed_in_box 'line 8: expected no message box'

# A script that passes but leaves a box nobody answers: closing its windows
# ends the program (the desktop answers a box whose window goes), or the
# program says it could not end; it never waits for ever.
run passed_with_box "${edit[@]}"
case $status in
  0) ;;
  1) said passed_with_box 'the program did not end' ;;
  *) fail "passed with a message box open: status $status" ;;
esac

run passes 'expect windows "RUD Erez"' 'menu "&File" "E&xit"' 'expect windows'
[ $status -eq 0 ] || fail "a passing script: status $status: $(cat "$work/passes.err")"

if [ -n "$presenter" ]; then
  # No display at all, and one that cannot be reached.
  for display in "" ":99999"; do
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" --data "$work/data" \
      >"$work/nodisplay.out" 2>"$work/nodisplay.err"
    status=$?
    [ $status -eq 1 ] || fail "no display '$display': status $status"
    [ "$(wc -l < "$work/nodisplay.err")" -eq 1 ] || fail "no display '$display': not one line: $(cat "$work/nodisplay.err")"
    said nodisplay "no display was found"
    said nodisplay "these work: --headless --script FILE, import, export, scan, report, "
    for command in serve review adjustments settings demo check rebuild --help --version; do
      said nodisplay " $command\(,\|\$\)"
    done
  done
fi
exit 0
