#!/usr/bin/env bash
# Runs a command on a desktop of its own: an X server (Xvfb) on a free
# display number and the openbox window manager on it.  Both are stopped
# when the command ends, however it ends.  The command's status is ours.
#   with_desktop.sh COMMAND [ARGS...]
# RUD_DESKTOP_SCREEN=1024x768x24 gives the screen another size.
set -u
work=$(mktemp -d /tmp/rud-desktop.XXXXXX)
xvfb="" wm=""
stop() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  wm="" xvfb=""
}
trap 'stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# wait_for TRIES CHECK...: true once CHECK succeeds, polling every 50 ms.
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Xvfb picks a free display itself and writes its number once it listens.
# On a busy machine a start can still fail (a display taken meanwhile): try
# again on another.
started=""
for attempt in 1 2 3 4 5; do
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${RUD_DESKTOP_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  if wait_for 200 grep -q '^[0-9][0-9]*$' "$work/display"; then
    export DISPLAY=":$(head -n 1 "$work/display")"
    if wait_for 200 xdpyinfo >/dev/null 2>&1; then
      openbox --sm-disable >"$work/openbox.log" 2>&1 &
      wm=$!
      # The window manager is up once it has claimed the screen.
      if wait_for 200 wm_running; then
        started=yes
        break
      fi
    fi
  fi
  echo "desktop start $attempt failed:" >&2
  cat "$work/xvfb.log" "$work/openbox.log" 2>/dev/null | tail -n 3 >&2
  stop
done
[ -n "$started" ] || { echo "no desktop could be started" >&2; exit 1; }

# No session bus here unless the command brings its own (the screen-reader
# test runs one): without an address, D-Bus starts a bus by forking from a
# thread of the program, and under the sanitizers such a child can hang
# before it runs anything, spinning for good after the test has ended.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$work/no-session-bus}

# Should this script be killed outright (a test's time-out), the desktop
# goes with it all the same.
( trap '' INT TERM
  while kill -0 $$ 2>/dev/null; do sleep 1; done
  kill "$wm" "$xvfb" 2>/dev/null ) >/dev/null 2>&1 &

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
