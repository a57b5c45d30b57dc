#!/usr/bin/env bash
# Tries the date popover against real calendar store services: a private session bus with a fresh
# home for the store (nothing of the user's calendars is touched), a calendar "Team" with today's
# events (one with a video-meeting link), then try-pelorix's click-through, then a run of our own:
# open the date popover, rename an event in the store, and screenshot before and after; the
# event reads the program asks of the store are counted before and after the edit.
# Usage: tools/try-calendar-popover.sh [PELORIX] [STORE-TOOL] [OUTDIR]
#   defaults: build/bin/pelorix, build/bin/pelorix-calendar-store (falls back to the tool's build
#   folder), a new temporary folder. TRY_PELORIX names the click-through script (default: on PATH).
set -u
app=$(readlink -f "${1:-build/bin/pelorix}")
tool=${2:-build/bin/pelorix-calendar-store}
[ -x "$tool" ] || tool=build/tools/calendar-store/pelorix-calendar-store
tool=$(readlink -f "$tool")
out=${3:-$(mktemp -d -t try-calendar.XXXXXX)}; mkdir -p "$out"; out=$(readlink -f "$out")
try=${TRY_PELORIX:-$(command -v try-pelorix || echo /work/shared/tools/try-pelorix)}
[ -x "$app" ] || { echo "no program at $app (build first)"; exit 2; }
[ -x "$tool" ] || { echo "no store tool at $tool (build pelorix-calendar-store)"; exit 2; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed"; exit 2; }

# The store's services are started by the private bus and take this environment.
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$home"' EXIT

dbus-run-session -- bash -s "$app" "$tool" "$out" "$try" <<'INNER'
set -u
app=$1; tool=$2; out=$3; try=$4
"$tool" create-today > "$out/steps.txt" 2>&1 || { cat "$out/steps.txt"; exit 1; }
"$try" "$app" "$out/click-through" > "$out/click-through.txt" 2>&1
echo "click-through: $(tail -1 "$out/click-through.txt")" >> "$out/steps.txt"

# Our own run: the date item is the rightmost status item.
for n in $(seq 70 99); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }; done
export DISPLAY=$disp
Xvfb "$disp" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
sleep 1
apphome=$(mktemp -d)
# Every event read the program asks of the store, to count the refreshes an edit causes.
dbus-monitor --session "type='method_call',interface='org.gnome.evolution.dataserver.Calendar',member='GetObjectList'" \
  > "$out/store-reads.txt" 2>/dev/null & mpid=$!
reads() { grep -c 'member=GetObjectList' "$out/store-reads.txt"; }
HOME=$apphome XDG_CONFIG_HOME=$apphome/.config XDG_DATA_HOME=$apphome/.local/share \
  XDG_STATE_HOME=$apphome/.local/state XDG_CACHE_HOME=$apphome/.cache "$app" > "$out/program.log" 2>&1 & apid=$!
# The status items, once drawn: columns of the top strip whose pixels differ from its own colour.
statusItems() {
  convert "$out/00-start.png" -crop 1440x16+0+4 +repage -scale 1440x1! -depth 8 txt:- 2>/dev/null \
    | awk -F'[ ,:]+' 'NR > 1 { x = $1; c = $0; sub(/.*#/, "", c); c = substr(c, 1, 6)
          if (NR == 2) bg = c
          if (c != bg) { if (start < 0 || x - last > 8) { if (start >= 0) print start, last; start = x }; last = x } }
        BEGIN { start = -1 } END { if (start >= 0) print start, last }'
}
items=
for _ in $(seq 30); do
  sleep 1
  import -window root "$out/00-start.png"
  items=$(statusItems)
  [ -n "$items" ] && break
done
[ -n "$items" ] || { echo "no status item appeared within 30 s" >> "$out/steps.txt"; }
sleep 2; import -window root "$out/00-start.png"; items=$(statusItems)
last=$(echo "$items" | sort -n | tail -1); a=${last% *}; b=${last#* }
xdotool mousemove $(((a + b) / 2)) 12 click 1; sleep 3
import -window root "$out/01-first-open.png"
sleep 3; before=$(reads)
"$tool" rename try-review "Design review (moved)" >> "$out/steps.txt" 2>&1
sleep 4
import -window root "$out/02-after-edit.png"
echo "event reads of the store: $before up to the edit, $(($(reads) - before)) after it" >> "$out/steps.txt"
kill -TERM "$apid"; wait "$apid"; echo "exit status after SIGTERM: $?" >> "$out/steps.txt"
kill "$mpid" "$xpid"; rm -rf "$apphome"
INNER
cat "$out/steps.txt"; echo "screenshots in $out (click-through in $out/click-through)"
