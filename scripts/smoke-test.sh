#!/usr/bin/env bash
# Runs the built program as a new user would, on a virtual screen with a temporary home: moves the
# leftmost monitor into The Ambrel through its context menu, checks that a second start leaves
# the running one alone, ends the program with SIGTERM and expects a clean exit with the change
# in its settings file; then starts it with a FIFO, a link to /dev/zero and a folder in place of
# that file.   Usage: scripts/smoke-test.sh [PATH-TO-PELORIX]
set -euo pipefail
app=$(readlink -f "${1:-build/bin/pelorix}")
[[ -x $app ]] || { echo "smoke test: no program at $app"; exit 1; }
if [[ -z ${PELORIX_SMOKE_SCREEN:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" env PELORIX_SMOKE_SCREEN=1 "$0" "$app"
fi

home=$(mktemp -d -t pelorix-smoke.XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
settings=$XDG_CONFIG_HOME/me.velkarin.Quarvel/defaults.json
fail() {
  echo "smoke test: $*"
  sed 's/^/  program: /' "$home/program.log" 2>/dev/null || true
  exit 1
}

"$app" >"$home/program.log" 2>&1 &
pid=$!

source "$(dirname "$0")/status-items.sh"
items() { status_items "$home"; }
# Waits for the date and at least one monitor; $1 tells the run apart in a failure.
waitForMonitors() {
  for _ in $(seq 240); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start$1"
    (($(items | wc -l) >= 2)) && return
    sleep 0.5
  done
  fail "no monitor appeared in the status bar$1"
}
waitForMonitors ""
leftmost=$(items | sort -n | head -1)

# The strip is typed as a dock, so that desktops keep it above windows and on every workspace.
dock=
for window in $(xdotool search --name '^Pelorix$'); do
  xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DOCK$' && dock=$window
done
[[ -n $dock ]] || fail "the status bar is not typed as a dock"

# Its context menu's first entry is "Move to The Ambrel".
read -r from to <<<"$leftmost"
xdotool mousemove $(((from + to) / 2)) 12 click 3
sleep 1
xdotool key Down Return
for _ in $(seq 240); do
  grep -q '"inAmbrel"' "$settings" 2>/dev/null && break
  sleep 0.25
done
grep -q '"inAmbrel"' "$settings" 2>/dev/null || fail "moving a monitor into The Ambrel did not reach $settings"

# A second start ends at once and leaves the first one running.
timeout 20 "$app" >"$home/second.log" 2>&1 || fail "a second start did not end cleanly ($?)"
kill -0 "$pid" 2>/dev/null || fail "a second start ended the running program"

end_with_sigterm ""
grep -q '"inAmbrel"' "$settings" || fail "the change is gone from $settings after the end"

# Something other than a settings file at its path does not stop the program: it starts with the
# defaults and ends cleanly on SIGTERM.
for odd in "a FIFO" "a link to /dev/zero" "a folder"; do
  rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$(dirname "$settings")"
  case $odd in
    "a FIFO") mkfifo "$settings" ;;
    "a link to /dev/zero") ln -s /dev/zero "$settings" ;;
    "a folder") mkdir "$settings" ;;
  esac
  "$app" >"$home/program.log" 2>&1 &
  pid=$!
  waitForMonitors " with $odd at $settings"
  end_with_sigterm " with $odd at $settings"
done
echo "smoke test: passed"
