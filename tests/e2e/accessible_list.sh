#!/usr/bin/env bash
# Reads a list through AT-SPI, as a screen reader does: on the current
# display, in a session bus of its own, whose AT-SPI bus and registry start
# on the first request (the D-Bus activation at-spi2-core installs).
#   accessible_list.sh PROGRAM DATA
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1 data=$2
rm -rf "$data" && mkdir -p "$data"
"$program" --data "$data" import "$here/count_lines.csv" >/dev/null || { echo "cannot import" >&2; exit 1; }
"$program" --data "$data" export "$data/export.csv" >/dev/null || { echo "cannot export" >&2; exit 1; }
# The session's own bus: the test neither needs nor disturbs another.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
exec dbus-run-session -- /usr/bin/python3 "$here/accessible_list.py" "$program" "$data" "$data/export.csv"
