#!/usr/bin/env bash
# `scan FILE` while the database server goes away, TRIALS times: stopped
# at once (as a crash would) and started again, or every connection killed.
# Each run must end with its summary; every line of the input is counted,
# or listed as not counted or as outcome unknown; and what the count lines
# gained lies between the scans reported counted and those plus the
# unknown.  A server that stays away stops the run with the lines not
# scanned named.
#   tools/with-postgres scan_server_lost.sh PROGRAM SOURCE WORK stop|kill [TRIALS]
# Runs on a server of its own (it stops it), so wrap it in tools/with-postgres.
set -u -o pipefail
program=$1 source=$2 work=$3 mode=$4 trials=${5:-10}
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ -z "${RUD_TEST_DATABASE:-}" ] || [ -z "${RUD_TEST_PG_CTL:-}" ]; then
  [ -n "${RUD_REQUIRE_POSTGRES:-}" ] && fail "no test server"
  echo "needs a server: run under tools/with-postgres"; exit 0
fi
rm -rf "$work" && mkdir -p "$work"
server=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$RUD_TEST_DATABASE")
# A COMMIT the server has answered must outlive a crash of the server.
db="$RUD_TEST_DATABASE options='-c synchronous_commit=on'"
run() { "$program" --database "$db" --data "$work/d" "$@"; }
run import "$source/tests/e2e/scan_lines.csv" >"$work/import.log" 2>&1 || fail "import"
skus="A-100 A-200 B-300 C-500"
for i in $(seq 7500); do printf 'A-100\nA-200\nB-300\nC-500\n'; done > "$work/scans.txt"
total=$(wc -l < "$work/scans.txt")
counted_sum() {  # the New On Hand of the scanned lines, in hundredths
  run export "$work/out.csv" >/dev/null || fail "export"
  awk -F, -v skus="$skus" 'BEGIN { n = split(skus, s, " "); for (i = 1; i <= n; i++) want[s[i]] = 1 }
       NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
       want[$col["PID:SKU"]] { v = $col["PID:NEWONHAND"]; sub(/\./, "", v); t += v } END { print t + 0 }' "$work/out.csv"
}
lose_server() {
  if [ "$mode" = stop ]; then
    # Immediate shutdown: what a crash or a power cut does to the server.
    kill -QUIT "$(head -1 "$server/data/postmaster.pid")"
    for _ in $(seq 50); do [ -f "$server/data/postmaster.pid" ] || break; sleep 0.1; done
    sleep 1
    "$RUD_TEST_PG_CTL" start || fail "start"
  else
    # The scan may not have connected yet, or be between two connections.
    for _ in $(seq 100); do
      killed=$(psql "$RUD_TEST_DATABASE" -qAtc "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity
                                       WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()")
      [ "$killed" -ge 1 ] && break
      sleep 0.1
    done
    [ "$killed" -ge 1 ] || fail "no connection of the scan to kill"
  fi
}

sum_counted=0 sum_unknown=0 sum_not=0
for trial in $(seq "$trials"); do
  before=$(counted_sum)
  run scan "$work/scans.txt" --wait 30 > "$work/out" 2> "$work/err" &
  station=$!
  sleep "$((RANDOM % 2)).$((RANDOM % 10))"
  kill -0 $station 2>/dev/null || fail "trial $trial: the scan ended before the server went (make the file longer)"
  lose_server
  wait $station
  summary=$(grep '^scan: [0-9]' "$work/out") || { cat "$work/err" >&2; fail "trial $trial: no summary"; }
  read -r scans not unknown < <(sed -E 's/^scan: ([0-9]+) scans?, [0-9]+ lines? counted, ([0-9]+) not counted(, ([0-9]+) outcome unknown)?$/\1 \2 \4/' <<<"$summary")
  unknown=${unknown:-0}
  grep -q "stopped at line" "$work/err" && { cat "$work/err" >&2; fail "trial $trial: the run stopped"; }
  grep -q "Press OK" "$work/err" && fail "trial $trial: ended through the fatal message"
  [ "$scans" -eq "$total" ] || { cat "$work/err" >&2; fail "trial $trial: $scans of $total lines scanned"; }
  listed=$(grep -cE "^$work/scans.txt:[0-9]+: " "$work/err")
  [ "$listed" -eq $((not + unknown)) ] || { cat "$work/err" >&2; fail "trial $trial: $listed lines listed, $not + $unknown reported"; }
  counted=$((scans - not - unknown))
  gained=$(( ($(counted_sum) - before) / 100 ))
  [ "$unknown" -eq 0 ] || cat "$work/err"
  [ "$not" -eq 0 ] || cp "$work/err" "$work/err.$trial"
  echo "trial $trial ($mode): $counted counted, $not not counted, $unknown unknown; the lines gained $gained"
  [ "$gained" -ge "$counted" ] && [ "$gained" -le $((counted + unknown)) ] ||
    { cat "$work/err" >&2; fail "trial $trial: the lines gained $gained, $counted reported counted (+$unknown unknown)"; }
  sum_counted=$((sum_counted + counted)) sum_unknown=$((sum_unknown + unknown)) sum_not=$((sum_not + not))
done
echo "$mode, $trials trials of $total scans: $sum_counted counted, $sum_not not counted, $sum_unknown unknown"

# A server that goes and does not come back: the run waits, then stops,
# naming the lines it did not scan, and ends with its summary.
if [ "$mode" = stop ]; then
  total=$(wc -l < "$work/scans.txt")
  run scan "$work/scans.txt" --wait 2 > "$work/out" 2> "$work/err" &
  station=$!
  sleep 0.5
  "$RUD_TEST_PG_CTL" stop || fail "stop"
  wait $station; status=$?
  "$RUD_TEST_PG_CTL" start || fail "start"
  [ "$status" -eq 1 ] || fail "a run that lost its server must exit 1, got $status"
  stop=$(sed -nE "s/^scan: stopped at line ([0-9]+): lines \1 to $total were not scanned .*/\1/p" "$work/err")
  [ -n "$stop" ] || { cat "$work/err" >&2; fail "no stop line"; }
  summary=$(grep '^scan: [0-9]' "$work/out") || fail "no summary after the stop"
  scans=$(sed -E 's/^scan: ([0-9]+) .*/\1/' <<<"$summary")
  [ "$scans" -eq $((stop - 1)) ] || fail "stopped at line $stop after $scans scans"
  echo "the server gone for good: stopped at line $stop of $total, $summary"
fi
exit 0
