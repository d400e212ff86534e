#!/usr/bin/env bash
# Runs one scripted-user script against the real program in a fresh data
# folder.  A script with a line "# data: FILE.csv" gets the count lines
# of that file (next to the script) imported first.  When NAME.ini-expect
# exists, every line of it must appear in the Zimbrot.INI the run left
# behind.
set -u
program=$1 script=$2 data=$3
rm -rf "$data" && mkdir -p "$data"
lines=$(sed -n 's/^# data: *//p' "$script" | head -n 1)
if [ -n "$lines" ]; then
  lines="$(dirname "$script")/$lines"
  "$program" --data "$data" import "$lines" >/dev/null || { echo "cannot import $lines" >&2; exit 1; }
fi
"$program" --data "$data" --headless --script "$script" || exit $?
expect="${script%.script}.ini-expect"
if [ -f "$expect" ]; then
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -qxF -- "$line" "$data/Zimbrot.INI" || {
      echo "Zimbrot.INI lacks the line: $line" >&2
      cat "$data/Zimbrot.INI" >&2
      exit 1
    }
  done < "$expect"
fi
