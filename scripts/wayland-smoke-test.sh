#!/usr/bin/env bash
# Runs the built program on native Wayland compositors, with a temporary home: weston, and GNOME's
# mutter where it is installed, each shown in a virtual X screen of its own so that it has a
# pointer and a keyboard (a seat) that xdotool drives. The compositor must map the status strip; a
# click on every status item must open a popover as a popup of the strip that the compositor
# configures and that is drawn, touching the strip at the item, also when the click closes another
# item's popover; Escape and a second click on the item must close it; a right click must open the
# menu the same way; the pointer resting on the date must show its tooltip the same way; SIGTERM must
# end the program cleanly. What the program asked
# of the compositor is read from its protocol log.
#   Usage: scripts/wayland-smoke-test.sh [PATH-TO-PELORIX]
# With PELORIX_WAYLAND_SHOTS=DIR, a screenshot of each step is kept there. Each wait ends as soon
# as what it waits for is seen, and gives a busy machine a minute or more.
set -euo pipefail
app=$(readlink -f "${1:-build/bin/pelorix}")
[[ -x $app ]] || { echo "wayland smoke test: no program at $app"; exit 1; }
source "$(dirname "$0")/status-items.sh"

home=$(mktemp -d -t pelorix-wayland.XXXXXX)
pid=
compositor=
bus=
screen=
top=
bottom=
popup=
stop_session() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  [[ -n $compositor ]] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null || true
  [[ -n $bus ]] && kill "$bus" 2>/dev/null || true
  [[ -n $screen ]] && kill "$screen" 2>/dev/null && wait "$screen" 2>/dev/null || true
  pid= compositor= bus= screen=
}
trap 'stop_session; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
log=$home/program.log
name=
shots=${PELORIX_WAYLAND_SHOTS:-}
[[ -z $shots ]] || mkdir -p "$shots"
shot() { [[ -z $shots ]] || import -window root "$shots/$name-$1.png" 2>/dev/null || true; }
fail() {
  echo "wayland smoke test ($name): $*"
  shot failure
  grep -v '^\[' "$log" 2>/dev/null | sed 's/^/  program: /' | tail -20 || true
  exit 1
}

width=1280
height=800
# A virtual X screen, a session bus and a runtime folder of their own for compositor $1.
start_screen() {
  name=$1
  export XDG_RUNTIME_DIR=$home/run-$name
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  local n
  for n in $(seq 110 160); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { export DISPLAY=:$n; break; }
  done
  Xvfb "$DISPLAY" -screen 0 ${width}x${height}x24 -nolisten tcp >/dev/null 2>&1 &
  screen=$!
  for _ in $(seq 600); do
    xdpyinfo >/dev/null 2>&1 && return
    sleep 0.1
  done
  fail "Xvfb did not start on $DISPLAY"
}
wait_for_socket() {
  for _ in $(seq 600); do
    [[ -S $XDG_RUNTIME_DIR/pelorix-smoke ]] && return
    sleep 0.1
  done
  fail "the compositor did not start: $(tail -3 "$home/$name.log")"
}
start_weston() {
  start_screen weston
  # No panel of weston's own.
  printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$home/weston.ini"
  weston --config="$home/weston.ini" --backend=x11-backend.so --use-pixman --width=$width --height=$height \
    --socket=pelorix-smoke --log="$home/weston.log" >/dev/null 2>&1 &
  compositor=$!
  wait_for_socket
}
start_mutter() {
  start_screen mutter
  local address
  address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$home/bus.pid")
  bus=$(cat "$home/bus.pid")
  DBUS_SESSION_BUS_ADDRESS=$address MUTTER_DEBUG_DUMMY_MODE_SPECS=${width}x$height \
    mutter --nested --wayland --no-x11 --wayland-display=pelorix-smoke >"$home/mutter.log" 2>&1 &
  compositor=$!
  wait_for_socket
}

# What the compositor was asked for since line $1 of the protocol log: the number of new windows
# of their own, then the last popup's parent, its size, whether it was configured and drawn, and
# its top left corner on the parent (the positioner's anchor point).
asked_since() {
  tail -n +"$1" "$log" | awk '
    /get_xdg_surface\(new id xdg_surface@/ { match($0, /xdg_surface@[0-9]+/); s = substr($0, RSTART, RLENGTH)
      match($0, /wl_surface@[0-9]+/); surface[s] = substr($0, RSTART, RLENGTH) }
    /\.get_toplevel\(/ { toplevels++ }
    /set_size\([0-9]+, [0-9]+\)/ { match($0, /\([0-9]+, [0-9]+\)/); size = substr($0, RSTART + 1, RLENGTH - 2); sub(/, /, "x", size) }
    /set_anchor_rect\(-?[0-9]+, -?[0-9]+,/ { match($0, /\(-?[0-9]+, -?[0-9]+/); anchor = substr($0, RSTART + 1, RLENGTH - 1); sub(/, /, " ", anchor) }
    /\.get_popup\(new id xdg_popup@/ { match($0, /xdg_surface@[0-9]+\.get_popup/); s = substr($0, RSTART, RLENGTH - 10)
      match($0, /xdg_popup@[0-9]+/); popup = substr($0, RSTART, RLENGTH)
      split($0, field, /, /); parent = field[2]; own = surface[s]; shown = ""; drawn = ""; popupSize = size; at = anchor }
    popup != "" && index($0, popup ".configure(") { shown = 1 }
    shown && index($0, own ".attach(wl_buffer@") { drawn = 1 }
    END { print toplevels + 0, (popup == "" ? "none" : parent), (popupSize == "" ? "-" : popupSize), (drawn ? "drawn" : "not-drawn"), (at == "" ? "- -" : at), (popup == "" ? "-" : popup) }'
}
# Waits until a popup of the strip asked for since line $1 has been drawn, touching the strip
# (a compositor may refuse one that does not) and reaching column $3 of it (within a pointer's
# width, where a tooltip stands beside the pointer); says what was asked, described by $2.
expect_popup() {
  local since=$1 what=$2 column=$3 answer= toplevels parent size drawn x y width
  for _ in $(seq 240); do
    answer=$(asked_since "$since")
    read -r toplevels parent size drawn x y popup <<<"$answer"
    ((toplevels == 0)) || fail "$what opened a window of its own instead of a popup of the strip"
    if [[ $parent == "$strip" && $drawn == drawn ]]; then
      width=${size%x*}
      [[ $x != - ]] && ((y >= 0 && y <= bottom - top + 1 && x <= column + 16 && column <= x + width + 16)) ||
        fail "$what: a popup of the strip at $x,$y, $size, away from the strip's column $column"
      echo "  $what: a popup of the strip at $x,$y, $size"
      return
    fi
    sleep 0.25
  done
  fail "$what: no popup of the strip was shown (asked: $answer)"
}
lines() { wc -l <"$log"; }
# Waits until the program has taken down the popup last shown, after line $1, and the compositor
# has said it is gone (its id freed), then lets both finish with it before the next click; $2 says
# what closed it.
expect_closed() {
  local freed="wl_display@1.delete_id(${popup#xdg_popup@})"
  for _ in $(seq 240); do
    if tail -n +"$1" "$log" | awk -v gone="$popup.destroy(" -v freed="$freed" '
        index($0, gone) { destroyed = 1 } destroyed && index($0, freed) { found = 1 } END { exit !found }'; then
      sleep 0.5
      return
    fi
    sleep 0.25
  done
  fail "$2 did not close the popup"
}
close_with_escape() {
  local since
  since=$(($(lines) + 1))
  xdotool key Escape
  expect_closed "$since" "Escape"
}
# Clicks button $2 at column $1 of the strip and expects a popup of it, described by $3.
click_expecting_popup() {
  local since
  since=$(($(lines) + 1))
  xdotool mousemove "$1" "$middle" click "$2"
  expect_popup "$since" "$3" "$1"
  shot "$(echo "$3" | tr -c 'a-z0-9\n' - | tr -s -)"
}
# Rests the pointer on column $1 of the strip and expects its tooltip as a popup of it.
hover_expecting_tooltip() {
  local since
  since=$(($(lines) + 1))
  xdotool mousemove "$(($1 - 1))" "$middle" mousemove "$1" "$middle"
  expect_popup "$since" "the pointer resting at x=$1" "$1"
  shot "tooltip"
}

# The strip's rows: those that differ from the desktop before the program started, in the
# screen's first column, which the strip covers wherever the compositor put it.
column() { convert "$1" -crop 1x${height}+1+0 +repage -depth 8 txt:- | awk 'NR > 1 { print $3 }'; }
strip_rows() {
  paste <(column "$home/desktop.png") <(column "$home/screen.png") |
    awk '$1 != $2 { if (top == "") top = NR - 1; bottom = NR - 1 } END { print top, bottom }'
}

# A screenshot once two in a row show the same in the first column, where the strip's items never
# are: the compositor has drawn what it was drawing.
settled_screenshot() {
  local last= now
  for _ in $(seq 40); do
    import -window root "$1"
    now=$(column "$1" | md5sum)
    [[ $now == "$last" ]] && return
    last=$now
    sleep 0.25
  done
  fail "the screen never settled"
}

try_compositor() {
  "start_$1"
  sleep 1
  xdotool mousemove $((width - 1)) $((height - 1))
  settled_screenshot "$home/desktop.png"
  : >"$log"
  env -u DISPLAY WAYLAND_DISPLAY=pelorix-smoke QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$app" >"$log" 2>&1 &
  pid=$!
  local mapped=
  for _ in $(seq 240); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start"
    # Configured by the compositor, acknowledged and drawn: the strip is on the screen.
    if grep -q 'xdg_surface@[0-9]*\.ack_configure' "$log" && grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$log"; then
      mapped=1
      break
    fi
    sleep 0.25
  done
  [[ -n $mapped ]] || fail "the compositor never showed the status strip"
  strip=$(grep -o -m1 'xdg_surface@[0-9]*\.get_toplevel' "$log" | cut -d. -f1)
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "the program ended after its strip was shown"

  settled_screenshot "$home/screen.png"
  read -r top bottom <<<"$(strip_rows)"
  [[ -n $top ]] || fail "the status strip is not on the screen"
  middle=$(((top + bottom) / 2))
  # Every mark on the strip (an item's symbol, text or bar, a segment of The Ambrel) on its own,
  # the popover closed with Escape in between: items stand further apart than one item's marks.
  local spots=() from to x
  while read -r from to; do spots+=($(((from + to) / 2))); done < <(status_items "$home" "$top" 3)
  ((${#spots[@]} > 0)) || fail "no status item found on the strip (rows $top-$bottom)"
  echo "wayland smoke test ($name): the strip is at rows $top-$bottom; clicking every item"
  for x in "${spots[@]}"; do
    click_expecting_popup "$x" 1 "a click at x=$x"
    close_with_escape
  done
  # A second click on the item closes its popover, and opens nothing new.
  click_expecting_popup "${spots[0]}" 1 "a click at x=${spots[0]}"
  local since
  since=$(($(lines) + 1))
  xdotool click 1
  expect_closed "$since" "a second click at x=${spots[0]}"
  sleep 1
  [[ $(asked_since "$since" | cut -d' ' -f2) == none ]] || fail "a second click at x=${spots[0]} opened its popover again"
  # One click on another item while a popover is open closes it and opens the other one.
  xdotool mousemove "${spots[0]}" "$middle" click 1
  sleep 1
  click_expecting_popup "${spots[-1]}" 1 "a click at x=${spots[-1]} while another popover was open"
  close_with_escape
  click_expecting_popup "${spots[0]}" 3 "a right click at x=${spots[0]}"
  close_with_escape
  # The rightmost item, the date, always has a tooltip.
  xdotool mousemove $((width - 1)) $((height - 1))
  sleep 0.5
  hover_expecting_tooltip "${spots[-1]}"
  kill -0 "$pid" 2>/dev/null || fail "the program ended while its items were clicked"

  end_with_sigterm
  stop_session
}

try_compositor weston
if command -v mutter >/dev/null; then
  try_compositor mutter
else
  echo "wayland smoke test: mutter is not installed; tried weston alone"
fi
echo "wayland smoke test: passed"
