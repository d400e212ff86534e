#!/usr/bin/env bash
# Checks a settings file against an expectation: every "[Section]" line of
# EXPECT must be a section of INI, and every other line an entry of the
# section it follows (lines before the first section are entries of the
# part before any section).  Section names are compared without regard to
# case, as the settings store reads them; entries exactly.
#   ini_expect.sh EXPECT INI      status 0 when INI meets EXPECT
set -u
expect=$1 ini=$2
[ -f "$ini" ] || { echo "$ini does not exist" >&2; exit 1; }
awk '
  function section(line) { s = substr(line, 2, length(line) - 2); return tolower(s) }
  FNR == NR {
    sub(/\r$/, "")
    if ($0 ~ /^\[.*\]$/) { current = section($0); have[current] = 1; next }
    entry[current SUBSEP $0] = 1
    next
  }
  {
    sub(/\r$/, "")
    if ($0 == "") next
    if ($0 ~ /^\[.*\]$/) {
      want = section($0); wantName = $0
      if (!(want in have)) { printf "%s lacks the section %s\n", FILENAME_INI, $0 > "/dev/stderr"; bad = 1 }
      next
    }
    if (!((want SUBSEP $0) in entry)) {
      printf "%s lacks the line %s in section %s\n", FILENAME_INI, $0, wantName > "/dev/stderr"; bad = 1
    }
  }
  END { exit bad }
' FILENAME_INI="$(basename "$ini")" "$ini" "$expect"
