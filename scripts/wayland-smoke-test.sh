#!/usr/bin/env bash
# Runs the built program on a native Wayland compositor (weston's headless back end), with a
# temporary home and no X display: the compositor must map its status strip, and SIGTERM must end
# it cleanly. The strip's menu and popovers there are the modules_views_wayland_tests suite's.
#   Usage: scripts/wayland-smoke-test.sh [PATH-TO-PELORIX]
set -euo pipefail
app=$(readlink -f "${1:-build/bin/pelorix}")
[[ -x $app ]] || { echo "wayland smoke test: no program at $app"; exit 1; }

home=$(mktemp -d -t pelorix-wayland.XXXXXX)
pid=
compositor=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  [[ -n $compositor ]] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() {
  echo "wayland smoke test: $*"
  grep -v '^\[' "$home/program.log" 2>/dev/null | sed 's/^/  program: /' | tail -20 || true
  exit 1
}

weston --backend=headless-backend.so --socket=pelorix-smoke --idle-time=0 --width=1280 --height=800 \
  --log="$home/weston.log" &
compositor=$!
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/pelorix-smoke ]] && break
  sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/pelorix-smoke ]] || fail "weston did not start: $(tail -3 "$home/weston.log")"

# The protocol log shows what the compositor did with the strip's window.
env -u DISPLAY WAYLAND_DISPLAY=pelorix-smoke QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$app" >"$home/program.log" 2>&1 &
pid=$!
mapped=
for _ in $(seq 60); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start"
  # Configured by the compositor, acknowledged and drawn: the strip is on the screen.
  if grep -q 'xdg_surface@[0-9]*\.ack_configure' "$home/program.log" &&
    grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$home/program.log"; then
    mapped=1
    break
  fi
  sleep 0.25
done
[[ -n $mapped ]] || fail "the compositor never showed the status strip"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after its strip was shown"

kill -TERM "$pid"
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end within 20 s of SIGTERM"
wait "$pid" || status=$?
pid=
((status == 0)) || fail "the program ended with status $status after SIGTERM"
echo "wayland smoke test: passed"
