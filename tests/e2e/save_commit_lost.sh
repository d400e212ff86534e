#!/usr/bin/env bash
# A list save and the Count Line form's save whose connection is cut at
# COMMIT (tests/e2e/pg_cut_proxy.py): before the server saw it (not saved:
# the loss is told, and the next try saves), after the server carried it
# out (saved: nothing to tell), and after it with no server to ask for
# 12 s (saved, but the program cannot know: "outcome unknown: look at the
# line" with the SKU).  Never "not saved" for a saved change.
#   [WAYS="list form"] [WHENS="before after gone"] save_commit_lost.sh PROGRAM WORK
set -u
program=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/test_schema.sh"
need_test_server
rm -rf "$work" && mkdir -p "$work"
server=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$RUD_TEST_DATABASE")
make_test_schema sc
proxy=
trap '[ -n "$proxy" ] && kill $proxy; drop_test_schema' EXIT
direct="$conn"
onhand() { psql "$direct" -qAtc "SELECT f3 FROM \"PIDETAIL\" WHERE f7 = '$1'"; }

# What each way of saving does, and what it sees after the cut.
list_save() {  # VALUE
  cat <<STEPS
menu "&File" "Standard EIP Browse"
window "Physical Inventory Listing"
click ?BROWSE:1 row 4
click "&Edit Quantity"
type "$1"
key Enter
expect message "You Should See This"
answer "OK"
STEPS
}
form_save() {  # VALUE
  cat <<STEPS
menu "&Count" "Count &Lines"
window "Count Lines"
doubleclick ?BROWSE:1 row 4
window "Changing a Count Line"
type "$1" into ?PID:NEWONHAND
click "&OK"
STEPS
}
not_saved='expect message "Connection Lost" containing "The connection to the database server was lost while working on the PIDetail file; nothing was changed."'
unknown='expect message "Outcome Unknown" containing "outcome unknown: look at the line (SKU S-004)"'
# way when: what follows the save in the script
after_cut() {
  case "$1 $2" in
    "list before") printf '%s\nanswer "OK"\nexpect no message\nkey Enter\nexpect message "You Should See This"\nanswer "OK"\nexpect no message\n' "$not_saved" ;;
    "list after") printf 'expect no message\nexpect cell ?BROWSE:1 4 5 "M"\n' ;;
    "list gone") printf '%s\nanswer "OK"\nexpect no message\npause 2500\nkey Esc\n' "$unknown" ;;
    "form before") printf '%s\nanswer "OK"\nexpect window "Changing a Count Line"\nclick "&OK"\nexpect no message\nexpect no window "Changing a Count Line"\n' "$not_saved" ;;
    "form after") printf 'expect no message\nexpect no window "Changing a Count Line"\n' ;;
    "form gone") printf '%s\nanswer "OK"\npause 2500\nexpect window "Changing a Count Line"\nclick "&Cancel"\nexpect message "Save Record"\nanswer "No"\nexpect no window "Changing a Count Line"\n' "$unknown" ;;
  esac
}

"$program" --database "$direct" --data "$work/d" import "$here/count_lines.csv" >/dev/null 2>&1 || fail "import"
value=100
for way in ${WAYS:-list form}; do
  for when in ${WHENS:-before after gone}; do
    value=$((value + 1))
    run="$work/$way.$when"
    rm -rf "$run" && mkdir -p "$run"
    # Asking how the COMMIT ended waits up to 10 s for a server to ask.
    { echo "timeout 20000"; "${way}_save" "$value"; after_cut "$way" "$when"
      [ "$way" = form ] && echo 'window "Count Lines"'
      printf 'close\nwindow "RUD Erez"\nmenu "&File" "E&xit"\nexpect windows\n'; } > "$run/station.script"
    /usr/bin/python3 "$here/pg_cut_proxy.py" "$server" "$run" "$when" > "$run/proxy.out" &
    proxy=$!
    for _ in $(seq 100); do grep -q ready "$run/proxy.out" 2>/dev/null && break; sleep 0.1; done
    cut="host=$run $(sed 's/host=[^ ]*//' <<<"$RUD_TEST_DATABASE") options='-c search_path=$schema'"
    "$program" --database "$cut" --data "$work/d" --headless --script "$run/station.script" > "$run/out" 2>&1
    status=$?
    kill $proxy; wait $proxy 2>/dev/null; proxy=
    [ "$status" -eq 0 ] || { cat "$run/out" >&2; fail "$way, COMMIT cut $when: the station's script"; }
    have=$(onhand S-004)
    echo "$way, COMMIT cut $when the server saw it: S-004 is $have"
    [ "$have" = "${value}00" ] || fail "$way, COMMIT cut $when: S-004 is $have, not ${value}00"
  done
done
exit 0
