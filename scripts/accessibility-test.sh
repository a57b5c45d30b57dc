#!/usr/bin/env bash
# Reads the running program as a screen reader does: on a virtual screen, with a private session
# bus and the accessibility bus it starts, the program's accessibility tree is read through
# AT-SPI (scripts/accessibility-tree.py): the status items and The Ambrel's segments, pressing
# them, every popover they open and the settings window; then the strip, a popover and Settings
# from the keyboard alone (xdotool). Two monitors start in The Ambrel so that both kinds of item
# are there.   Usage: scripts/accessibility-test.sh [PATH-TO-PELORIX]
set -euo pipefail
app=$(readlink -f "${1:-build/bin/pelorix}")
reader=$(dirname "$(readlink -f "$0")")/accessibility-tree.py
[[ -x $app ]] || { echo "accessibility test: no program at $app"; exit 1; }
if [[ -z ${PELORIX_ACCESSIBILITY_SCREEN:-} ]]; then
  # A virtual screen on a display number the server picks and reports itself (-displayfd), so that
  # runs side by side never share one; then a private session bus, and this script again inside.
  screen=$(mktemp -d -t pelorix-accessibility-screen.XXXXXX)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$screen/display" 2>"$screen/xvfb.log" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$screen"' EXIT
  # Written once the server accepts clients; a busy machine may take a while.
  for _ in $(seq 1200); do
    [[ -s $screen/display ]] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "accessibility test: Xvfb did not start"; cat "$screen/xvfb.log"; exit 1; }
    sleep 0.1
  done
  [[ -s $screen/display ]] || { echo "accessibility test: Xvfb named no display within 120 s"; exit 1; }
  status=0
  DISPLAY=:$(head -n 1 "$screen/display") dbus-run-session -- env PELORIX_ACCESSIBILITY_SCREEN=1 "$0" "$app" ||
    status=$?
  exit "$status"
fi

home=$(mktemp -d -t pelorix-accessibility.XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/me.velkarin.Quarvel"
echo '{"memoryModulePlacement": "inAmbrel", "diskModulePlacement": "inAmbrel"}' \
  >"$XDG_CONFIG_HOME/me.velkarin.Quarvel/defaults.json"
fail() {
  echo "accessibility test: $*"
  sed 's/^/  program: /' "$home/program.log" 2>/dev/null || true
  exit 1
}

# Qt joins the accessibility bus only when it is there as the program starts; as with a desktop
# session, it is started first. The program then reports to it whether or not a reader runs.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  fail "the accessibility bus did not start (at-spi2-core)"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" >"$home/program.log" 2>&1 &
pid=$!

# The system's Python, which has the GObject bindings for AT-SPI.
/usr/bin/python3 "$reader" || fail "the accessibility tree is not what a screen reader needs"
kill -0 "$pid" 2>/dev/null || fail "the program ended while it was read"
kill -TERM "$pid"
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end within 20 s of SIGTERM"
wait "$pid" || status=$?
pid=
((status == 0)) || fail "the program ended with status $status after SIGTERM"
echo "accessibility test: passed"
