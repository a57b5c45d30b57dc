#!/usr/bin/env bash
# Runs Pelorix on this machine as if it had temperature sensors and a fan: in a private mount
# namespace the fixture sysfs tree (coretemp with a package and two cores, a Super I/O chip with a
# fan and a channel reading -62 °C, an NVMe drive, a thermal zone) is laid over /sys, keeping every
# real entry beside it. Nothing outside the namespace changes; the mounts go when it ends.
#
# In that namespace the try-pelorix tour runs first (every status item and Settings), then a walk
# of the sensors item: the popover's overview (top, and scrolled to the fan rows), the Fans page
# with its cooling controls, and Settings at the Sensors page. The walk's screenshots are
# sensors-*.png; settings-at-end.json is the settings file as the program left it.
#
# Usage (as root): tools/try-with-fixture-sensors.sh [PATH-TO-PELORIX] [OUTDIR]
#   FAN_CONTROL=on   stores fanControlEnabled in the settings file before each start, so fan
#                    control tries to come up (and fails on a machine without the helper).
#   LEFT_HELD=on     stores a fan-control state file whose record says fan smc:F0 may still be
#                    held by an earlier run that ended without releasing it.
#   TRY_PELORIX=path the tour to run (default: try-pelorix on PATH); TRY_PELORIX=none skips it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
app=$(readlink -f "${1:-$here/build/bin/pelorix}")
out=${2:-$(mktemp -d -t try-fixture-sensors.XXXXXX)}
fixture=${FIXTURE:-$here/tests/fixtures/sys/synthetic-sensors}
tour=${TRY_PELORIX:-$(command -v try-pelorix || echo /work/shared/tools/try-pelorix)}
[ "$(id -u)" -eq 0 ] || { echo "needs root (mount namespace and bind mounts)"; exit 2; }
[ -x "$app" ] || { echo "no program at $app (build first)"; exit 2; }
[ -d "$fixture/class" ] || { echo "no fixture tree at $fixture"; exit 2; }
for t in Xvfb xdotool import xwininfo; do command -v "$t" >/dev/null || { echo "needs $t (try-pelorix installs it)"; exit 2; }; done
mkdir -p "$out"; out=$(readlink -f "$out")

setup=$(mktemp -t fixture-sensors-setup.XXXXXX)
# Mount points for the real folders inside the namespace; empty again once it ends. Only empty
# folders are ever removed here: while a bind mount stands, its files are the real /sys.
keep=$(mktemp -d -t fixture-sensors-real.XXXXXX)
trap 'rm -f "$setup"; find "$keep" -depth -type d -empty -delete' EXIT
cat >"$setup" <<'EOF'
mkdir -p "$XDG_CONFIG_HOME/me.velkarin.Quarvel"
if [ "${FAN_CONTROL:-}" = on ]; then
  printf '{"fanControlEnabled": true}\n' >"$XDG_CONFIG_HOME/me.velkarin.Quarvel/defaults.json"
fi
if [ "${LEFT_HELD:-}" = on ]; then
  mkdir -p -m 700 "$XDG_DATA_HOME/Pelorix"
  printf '{"version":1,"curves":{},"unfinishedFanIDs":["smc:F0"],"customModes":null,"preset":null}\n' \
    >"$XDG_DATA_HOME/Pelorix/FanControlState.json"
fi
EOF

inner=$(cat <<'INNER'
set -eu
fixture=$1 app=$2 out=$3 tour=$4 setup=$5 keep=$6

# sysfs takes no new entries and overlayfs will not stack on it, so each folder that needs
# fixture entries becomes a tmpfs holding bind mounts of its real entries (and copies of its real
# symbolic links, which resolve the same from there) plus a copy of the fixture's entries.
lay_over() {
  local target=$1 source=$2 real
  real=$keep/$(echo "$target" | tr '/:' '__')
  mkdir -p "$real"
  mount --bind "$target" "$real"
  mount -t tmpfs -o mode=755 fixture "$target"
  for entry in "$real"/*; do
    local name=${entry##*/}
    [ -e "$source/$name" ] || [ -L "$source/$name" ] && continue
    if [ -L "$entry" ]; then cp -P "$entry" "$target/$name"
    elif [ -d "$entry" ]; then mkdir "$target/$name"; mount --bind "$entry" "$target/$name"
    else touch "$target/$name"; mount --bind "$entry" "$target/$name"; fi
  done
  cp -a "$source/." "$target/"
}
lay_over /sys/class "$fixture/class"
lay_over /sys/block "$fixture/block"
for folder in "$fixture"/devices/*; do
  [ -d "/sys/devices/${folder##*/}" ] || { echo "no /sys/devices/${folder##*/} here to lay the fixture over"; exit 2; }
  lay_over "/sys/devices/${folder##*/}" "$folder"
done
echo "sensors seen in the namespace:"
for chip in /sys/class/hwmon/*; do echo "  ${chip##*/} $(cat "$chip/name") -> $(readlink -f "$chip")"; done

[ "$tour" = none ] || EXTRA_SETUP=$setup "$tour" "$app" "$out"

# The walk: its own screen and home, so it starts from the same first run as the tour.
for n in $(seq 70 99); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }; done
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run DISPLAY=$disp
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
Xvfb "$disp" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
sleep 1
bash "$setup"
"$app" >"$out/sensors-program.log" 2>&1 & apid=$!
cleanup() { kill "$apid" 2>/dev/null || true; kill "$xpid" 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
sleep 6
shot() { import -window root "$out/sensors-$1.png"; }
# The window whose name is exactly NAME, as "x y width height".
geometry() { xwininfo -root -tree | awk -v n="\"$1\": (\"pelorix\"" 'index($0, n) { print $NF }' | head -1 |
  sed -E 's/^\+([0-9]+)\+([0-9]+)$/\1 \2/' | { read -r x y; xwininfo -root -tree | grep -F "\"$1\": (\"pelorix\"" |
  head -1 | sed -E 's/.* ([0-9]+)x([0-9]+)\+.*/\1 \2/' | { read -r w h; echo "$x $y $w $h"; }; }; }
# Status items: columns of the top strip that differ from its colour; the sensors item is the one
# whose left click opens the "Sensors" popover.
import -window root "$out/sensors-00-start.png"
items=$(convert "$out/sensors-00-start.png" -crop 1440x16+0+4 +repage -scale 1440x1! -depth 8 txt:- 2>/dev/null \
  | awk -F'[ ,:]+' 'NR > 1 { x = $1; c = $0; sub(/.*#/, "", c); c = substr(c, 1, 6)
        if (NR == 2) bg = c
        if (c != bg) { if (start < 0 || x - last > 8) { if (start >= 0) print start, last; start = x }; last = x } }
      BEGIN { start = -1 } END { if (start >= 0) print start, last }')
sensorsX=
while read -r a b; do
  [ -n "$a" ] || continue
  xdotool mousemove $(((a + b) / 2)) 12 click 1; sleep 2
  if xwininfo -root -tree | grep -qF '"Sensors": ("pelorix"'; then sensorsX=$(((a + b) / 2)); break; fi
  xdotool key Escape; sleep 0.5
done <<<"$items"
[ -n "$sensorsX" ] || { echo "no status item opened the Sensors popover"; exit 1; }
sleep 1.5; shot 01-overview
read -r px py pw ph <<<"$(geometry Sensors)"
echo "sensors item at x $sensorsX; popover ${pw}x${ph} at $px,$py" >"$out/sensors-walk.txt"
xdotool mousemove $((px + pw / 2)) $((py + ph - 40))
for _ in $(seq 12); do xdotool click 5; sleep 0.1; done
sleep 1; shot 02-overview-scrolled
xdotool key Escape; sleep 1
# The Fans tile: the right-hand tile under the trend, opened from a fresh popover.
xdotool mousemove "$sensorsX" 12 click 1; sleep 2
read -r px py pw ph <<<"$(geometry Sensors)"
xdotool mousemove $((px + 200)) $((py + 245)) click 1; sleep 2; shot 03-fans-page
# "Retry Restoring System Control", where it stands when a failure is shown (else empty space).
xdotool mousemove $((px + 112)) $((py + 204)) click 1; sleep 0.3; shot 04-fans-page-retrying
sleep 3; shot 05-fans-page-after-retry
xdotool key Escape; sleep 0.7; xdotool key Escape; sleep 1
# Settings from the item's context menu (the entry above Quit), then its Sensors page.
xdotool mousemove "$sensorsX" 12 click 3; sleep 1.2; xdotool key Up Up Return; sleep 2.5
read -r sx sy sw sh <<<"$(geometry 'Pelorix Settings')"
xdotool mousemove $((sx + 85)) $((sy + 337)) click 1; sleep 2; shot 06-settings-sensors
xdotool mousemove $((sx + 564)) $((sy + 198)) click 1; sleep 1.5; shot 07-settings-sensor-picker
xdotool key Escape; sleep 0.5
cp "$XDG_CONFIG_HOME/me.velkarin.Quarvel/defaults.json" "$out/settings-at-end.json" 2>/dev/null || true
cp "$XDG_DATA_HOME/Pelorix/FanControlState.json" "$out/fan-control-state-at-end.json" 2>/dev/null || true
kill -TERM "$apid"; for _ in $(seq 50); do kill -0 "$apid" 2>/dev/null || break; sleep 0.1; done
wait "$apid" && status=0 || status=$?
echo "exit status after SIGTERM: $status" >>"$out/sensors-walk.txt"
cat "$out/sensors-walk.txt"
INNER
)
unshare --mount --propagation private bash -c "$inner" inner "$fixture" "$app" "$out" "$tour" "$setup" "$keep" </dev/null
echo "screenshots in $out"
