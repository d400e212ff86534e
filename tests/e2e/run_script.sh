#!/usr/bin/env bash
# Runs one scripted-user script against the real program in a fresh data
# folder, headless or (with --desktop) on the current display.
#   run_script.sh [--desktop] PROGRAM SCRIPT DATA
# A script with a line "# data: FILE.csv" gets the count lines of that file
# (next to the script) imported first.  When NAME.ini-expect exists, the
# Zimbrot.INI the run left behind must meet it (ini_expect.sh); when
# NAME.export-expect exists, every line of it must be a line of what
# "rud-erez export" writes afterwards (@TODAY@ stands for today's date).
set -u
here=$(dirname "$0")
presenter=--headless
if [ "${1:-}" = --desktop ]; then presenter="" && shift; fi
program=$1 script=$2 data=$3
rm -rf "$data" && mkdir -p "$data"
lines=$(sed -n 's/^# data: *//p' "$script" | head -n 1)
if [ -n "$lines" ]; then
  lines="$(dirname "$script")/$lines"
  "$program" --data "$data" import "$lines" >/dev/null || { echo "cannot import $lines" >&2; exit 1; }
fi
"$program" --data "$data" $presenter --script "$script" || exit $?
expect="${script%.script}.ini-expect"
if [ -f "$expect" ]; then
  "$here/ini_expect.sh" "$expect" "$data/Zimbrot.INI" || { cat "$data/Zimbrot.INI" >&2; exit 1; }
fi
expect="${script%.script}.export-expect"
if [ -f "$expect" ]; then
  "$program" --data "$data" export "$data/export.raw" >/dev/null || { echo "export failed" >&2; exit 1; }
  tr -d '\r' < "$data/export.raw" > "$data/export.csv"
  today=$(date +%Y-%m-%d)
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    line=${line//@TODAY@/$today}
    grep -qxF -- "$line" "$data/export.csv" || {
      echo "the export lacks the line: $line" >&2
      cat "$data/export.csv" >&2
      exit 1
    }
  done < "$expect"
fi
exit 0
