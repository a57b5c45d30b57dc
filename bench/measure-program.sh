#!/usr/bin/env bash
# What the running program costs: starts Pelorix under Xvfb with every default module and a fresh
# home, and reports CPU per cent of one core, wake-ups a second (context switches of all its
# threads) and resident memory for SECONDS (default 60) with every popover closed, then with each
# status item's popover open in turn (KEEP_SHOTS=DIR keeps a screenshot of each), then the same
# figures for a plain 320x470 window repainting at 60 Hz in the same run, and the load of the
# machine. Not part of CI.
# Usage: bench/measure-program.sh [BUILD-DIR]      (default: build)
set -u
export LC_ALL=C
build=${1:-build}; seconds=${SECONDS_PER_STATE:-60}
app=$(readlink -f "$build/bin/pelorix"); plain=$(readlink -f "$build/bench/PlainRepaintWindow" 2>/dev/null || true)
[ -x "$app" ] || { echo "no program at $build/bin/pelorix (build first)"; exit 2; }
[ -x "$plain" ] || plain=$(find "$build" -name PlainRepaintWindow -type f -perm -u+x | head -1)
[ -x "$plain" ] || { echo "no PlainRepaintWindow under $build (build with PELORIX_BUILD_BENCHMARKS=ON)"; exit 2; }
for tool in Xvfb xdotool import convert; do command -v $tool >/dev/null || { echo "needs $tool"; exit 2; }; done

for n in $(seq 60 99); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
[ -n "${display:-}" ] || { echo "no free display number"; exit 2; }
home=$(mktemp -d); shots=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state \
  XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run DISPLAY=$display
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
width=1440; height=900
Xvfb "$display" -screen 0 ${width}x${height}x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
program=; window=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null; [ -n "$window" ] && kill "$window" 2>/dev/null
  kill "$xvfb" 2>/dev/null; rm -rf "$home" "$shots"
}
trap cleanup EXIT
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# measure PID LABEL: one line of figures over the next $seconds seconds.
measure() {
  local t0 w0 s0 t1 w1 s1
  t0=$(cpu_ticks "$1"); w0=$(switches "$1"); s0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(cpu_ticks "$1"); w1=$(switches "$1"); s1=$(date +%s.%N)
  awk -v label="$2" -v dt=$((t1 - t0)) -v dw=$((w1 - w0)) -v hz="$(getconf CLK_TCK)" -v s="$(echo "$s1 - $s0" | bc)" \
    -v rss="$(rss_mb "$1")" \
    'BEGIN { printf "%-28s %6.2f %% of one core  %7.1f wake-ups/s  RSS %6s MB\n", label, 100 * dt / hz / s, dw / s, rss }'
}

echo "load averages at start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$app" >"$shots/program.log" 2>&1 & program=$!
sleep 10
kill -0 "$program" 2>/dev/null || { echo "pelorix ended at start; see its log"; cat "$shots/program.log"; exit 1; }
measure "$program" "closed"

# Status items: columns of the top strip whose pixels differ from the strip's background.
import -window root "$shots/strip.png"
items=$(convert "$shots/strip.png" -crop ${width}x16+0+4 +repage -scale ${width}x1! -depth 8 txt:- 2>/dev/null \
  | awk -F'[ ,:]+' 'NR > 1 { x = $1; c = $0; sub(/.*#/, "", c); c = substr(c, 1, 6)
        if (NR == 2) bg = c
        if (c != bg) { if (start < 0 || x - last > 8) { if (start >= 0) print start, last; start = x }; last = x } }
      BEGIN { start = -1 } END { if (start >= 0) print start, last }')
# An item that hosts several monitors side by side (processor, memory, disk) opens the popover of
# the monitor under the pointer, so a wide item is clicked at its left, middle and right.
i=0
while read -r from to; do
  [ -n "$from" ] || continue
  i=$((i + 1))
  if [ $((to - from)) -gt 40 ]; then points="$((from + (to - from) / 6)) $(((from + to) / 2)) $((to - (to - from) / 6))"
  else points=$(((from + to) / 2)); fi
  for x in $points; do
    xdotool mousemove "$x" 12 click 1; sleep 2
    measure "$program" "item $i at x=$x open"
    [ -n "${KEEP_SHOTS:-}" ] && mkdir -p "$KEEP_SHOTS" && import -window root "$KEEP_SHOTS/item-$i-x$x.png"
    xdotool key Escape; sleep 1
  done
done < <(echo "$items" | sort -rn)
kill "$program"; wait "$program" 2>/dev/null; program=

"$plain" >/dev/null 2>&1 & window=$!
sleep 3
measure "$window" "plain 60 Hz window"
echo "load averages at end: $(cut -d' ' -f1-3 /proc/loadavg)"
