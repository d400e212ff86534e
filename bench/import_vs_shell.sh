#!/usr/bin/env bash
# The import as a whole process against the sqlite3 shell at its best (bulk
# pragmas, `.import` into the bare table, then the six indexes), run
# alternately on the same count list, so that a busy machine slows both
# alike.  For each size: the median wall time of each, their ratio, the
# import's cost per row, and the peak memory (max RSS) of each.
#
#   bench/import_vs_shell.sh RUD_EREZ [ROWS...]     (default 100000 300000 1000000)
#   RUNS=9 bench/import_vs_shell.sh build-rel/src/app/rud-erez 100000
#
# The lists are made by count_lines_csv.py beside this script (random keys
# in no order, mixed case, as import_bench's) in a temporary folder that is
# removed at the end; TMPDIR chooses where.
set -euo pipefail

rud=${1:?usage: $0 RUD_EREZ [ROWS...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 300000 1000000)
runs=${RUNS:-7}
here=$(cd "$(dirname "$0")" && pwd)
rud=$(cd "$(dirname "$rud")" && pwd)/$(basename "$rud")
work=$(mktemp -d "${TMPDIR:-/tmp}/import-vs-shell-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall seconds and max RSS (KiB) of one command, as "SECONDS KIB".
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $*" >&2
    cat "$work/err" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$work/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%9s %10s %10s %6s %8s %10s %10s %9s\n' rows import_ms shell_ms ratio us/row import_MB shell_MB B/line
for rows in "${sizes[@]}"; do
  csv=$work/lines-$rows.csv
  python3 "$here/count_lines_csv.py" "$rows" "$csv"
  cat >"$work/best.sql" <<EOF
PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -131072;
PRAGMA threads = 4;
CREATE TABLE records(f1 INTEGER, f2 INTEGER, f3 INTEGER, f4 INTEGER, f5 INTEGER, f6 TEXT, f7 TEXT, f8 TEXT,
                     f9 INTEGER, f10 TEXT, f11 INTEGER, f12 TEXT, f13 INTEGER, f14 TEXT);
.mode csv
.import --skip 1 $csv records
CREATE UNIQUE INDEX key1 ON records(f1 ASC);
CREATE INDEX key2 ON records(f7 COLLATE NOCASE ASC);
CREATE INDEX key3 ON records(f10 COLLATE NOCASE ASC);
CREATE INDEX key4 ON records(f6 COLLATE NOCASE ASC);
CREATE INDEX key5 ON records(f12 COLLATE NOCASE ASC);
CREATE INDEX key6 ON records(f11 ASC);
EOF
  : >"$work/a"
  : >"$work/b"
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/data" "$work/shell.db"
    # ABBA: neither side always runs first.
    if ((i % 2 == 0)); then
      measure "$rud" --data "$work/data" import "$csv" >>"$work/a"
      measure sqlite3 "$work/shell.db" ".read $work/best.sql" >>"$work/b"
    else
      measure sqlite3 "$work/shell.db" ".read $work/best.sql" >>"$work/b"
      measure "$rud" --data "$work/data" import "$csv" >>"$work/a"
    fi
  done
  a=$(cut -d' ' -f1 "$work/a" | median)
  b=$(cut -d' ' -f1 "$work/b" | median)
  ra=$(cut -d' ' -f2 "$work/a" | sort -n | tail -1)
  rb=$(cut -d' ' -f2 "$work/b" | sort -n | tail -1)
  awk -v n="$rows" -v a="$a" -v b="$b" -v ra="$ra" -v rb="$rb" 'BEGIN {
    printf "%9d %10.0f %10.0f %6.2f %8.2f %10.1f %10.1f %9.0f\n", n, a / 1000, b / 1000, a / b, a / n,
           ra / 1024, rb / 1024, ra * 1024 / n }'
  rm -f "$csv"
done
