#!/usr/bin/env bash
# What the running program costs: starts Pelorix under Xvfb with every default module and a fresh
# home, and reports CPU per cent of one core (scheduler time of all its threads), wake-ups a
# second (voluntary context switches of all its threads: each ends a sleep), resident memory and
# threads:
# - at rest before any popover was opened, beside a plain program that wakes on the same whole
#   seconds and makes the samplers' calls through kept descriptors (PlainRestingProgram): what the
#   machine charges for waking and asking the kernel, in interleaved rounds;
# - then finds every popover: each status item is clicked every few pixels across its width (an
#   item that hosts several monitors side by side opens the popover of the monitor under the
#   pointer), and each window that opens is known by its title;
# - then, in interleaved rounds, at rest after every popover was opened and closed once, with each
#   popover open in turn, and a plain 320x470 window repainting at 60 Hz, so that load on a shared
#   machine falls on all of them alike; the summary gives medians over the rounds and each open
#   popover's ratio to the plain window (the median of the rounds' ratios). Resident memory after
#   use is also given less what the calendar store's libraries (loaded with the calendar popover,
#   and never unloaded: glib and the types they register cannot be) added since start-up, and the
#   threads left then are named (a pool thread idle for five seconds ends).
# The share of the process scan (the "process-usage" thread) is given for every state;
# PROCESSES=N starts N sleeping processes first, to see it on a busy machine.
#
# REST_INTERFACES="1 50" instead runs one program per count, each in a network namespace of its
# own with that many virtual interfaces (dummy, else ifb) besides loopback, and compares them at
# rest in interleaved rounds.
#
# Environment: SECONDS_PER_STATE (default 20), ROUNDS (default 3), PROCESSES (default 0),
# KEEP_SHOTS=DIR keeps a screenshot of each popover. Not part of CI.
# Usage: bench/measure-program.sh [BUILD-DIR]      (default: build)
set -u
export LC_ALL=C
build=${1:-build}; seconds=${SECONDS_PER_STATE:-20}; rounds=${ROUNDS:-3}; processes=${PROCESSES:-0}
app=$(readlink -f "$build/bin/pelorix"); plain=$(readlink -f "$build/bench/PlainRepaintWindow" 2>/dev/null || true)
[ -x "$app" ] || { echo "no program at $build/bin/pelorix (build first)"; exit 2; }
[ -x "$plain" ] || plain=$(find "$build" -name PlainRepaintWindow -type f -perm -u+x | head -1)
[ -x "$plain" ] || { echo "no PlainRepaintWindow under $build (build with PELORIX_BUILD_BENCHMARKS=ON)"; exit 2; }
resting=$(find "$build" -name PlainRestingProgram -type f -perm -u+x | head -1)
[ -x "$resting" ] || { echo "no PlainRestingProgram under $build (build with PELORIX_BUILD_BENCHMARKS=ON)"; exit 2; }
for tool in Xvfb xdotool import convert; do command -v $tool >/dev/null || { echo "needs $tool"; exit 2; }; done

for n in $(seq 60 99); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
[ -n "${display:-}" ] || { echo "no free display number"; exit 2; }
export DISPLAY=$display
scratch=$(mktemp -d)
width=1440; height=900
programs=(); window=; sleepers=(); yardstick=
cleanup() {
  ((${#programs[@]})) && kill "${programs[@]}" 2>/dev/null; [ -n "$window" ] && kill "$window" 2>/dev/null
  [ -n "$yardstick" ] && kill "$yardstick" 2>/dev/null
  ((${#sleepers[@]})) && kill "${sleepers[@]}" 2>/dev/null
  kill "$xvfb" 2>/dev/null; rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 ${width}x${height}x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
for ((i = 0; i < processes; i++)); do sleep 1000000 & sleepers+=($!); done
sleep 1

# start_program NAME [INTERFACES]: Pelorix with a fresh home of its own, in a network namespace
# with that many virtual interfaces when INTERFACES is given; its pid in $started.
start_program() {
  local home=$scratch/$1
  mkdir -p "$home/run"; chmod 700 "$home/run"
  local environment=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
                     XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run")
  if [ -n "${2:-}" ]; then
    env "${environment[@]}" unshare -n sh -c '
      ip link set lo up || exit 3
      for i in $(seq "$1"); do
        { ip link add "virtual$i" type dummy 2>/dev/null || ip link add "virtual$i" type ifb; } && ip link set "virtual$i" up \
          || exit 3
      done
      shift; exec "$@"' sh "$2" "$app" >"$home/program.log" 2>&1 &
  else
    env "${environment[@]}" "$app" >"$home/program.log" 2>&1 &
  fi
  started=$!; programs+=("$started")
}

# Figures of all threads of a process: scheduler nanoseconds, voluntary context switches, and
# the scheduler nanoseconds of the process scan's thread alone.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
scan_ns() {
  for task in /proc/"$1"/task/*; do
    [ "$(cat "$task/comm" 2>/dev/null)" = process-usage ] && cut -d' ' -f1 "$task/schedstat"
  done | awk '{ s += $1 } END { printf "%.0f", s }'
}
rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
threads() { awk '/^Threads/ { print $2 }' "/proc/$1/status"; }
# measure PID: "cpu% wake-ups/s rss-MB threads scan%" over the next $seconds seconds.
measure() {
  local c0 w0 p0 s0 c1 w1 p1 s1
  c0=$(cpu_ns "$1"); w0=$(switches "$1"); p0=$(scan_ns "$1"); s0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_ns "$1"); w1=$(switches "$1"); p1=$(scan_ns "$1"); s1=$(date +%s.%N)
  awk -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v p0="$p0" -v p1="$p1" -v s0="$s0" -v s1="$s1" \
    -v rss="$(rss_mb "$1")" -v threads="$(threads "$1")" \
    'BEGIN { s = s1 - s0; printf "%.4f %.2f %s %s %.4f\n", (c1 - c0) / s / 1e7, (w1 - w0) / s, rss, threads, (p1 - p0) / s / 1e7 }'
}
# Resident kB of each mapped file (and "[heap]", "[anon]"...), one "name kB" a line, sorted.
mapping_rss() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6; if (name == "") name = "[anon]" } /^Rss:/ { rss[name] += $2 }
       END { for (n in rss) print n, rss[n] }' "/proc/$1/smaps" | sort
}
# The calendar store's module and every library it loads.
calendar_libraries() {
  { readlink -f "$build/bin/libpelorix-eds.so"; ldd "$build/bin/libpelorix-eds.so" 2>/dev/null | awk '/=> \// { print $3 }'; } \
    | xargs -r readlink -f | sort -u
}
# calendar_growth_mb BEFORE AFTER: what the calendar store's libraries grew by between two mapping_rss.
calendar_growth_mb() {
  join -a2 -e0 -o 0,1.2,2.2 "$1" "$2" | awk 'NR == FNR { lib[$1] = 1; next } ($1 in lib) { g += $3 - $2 } END { printf "%.1f", g / 1024 }' \
    <(calendar_libraries) -
}
# The titles of the program's top-level windows that are mapped, one a line.
open_titles() {
  for id in $(xdotool search --onlyvisible --classname pelorix 2>/dev/null); do xdotool getwindowname "$id"; done | sort -u
}
popover_title() { comm -13 <(echo "$1") <(open_titles) | head -1; }
close_popover() { xdotool key Escape; sleep 1; }

declare -A figures  # "state round" -> "cpu wakes rss threads scan"
record() { figures["$1 $2"]=$3; printf '  %-34s %s\n' "$1" "$(echo "$3" | awk '{ printf "%7.3f %% of one core  %6.1f wake-ups/s  RSS %5s MB  %2s threads  scan %6.3f %%", $1, $2, $3, $4, $5 }')"; }
# median STATE COLUMN: the median over the rounds (the upper one of an even count).
median() {
  for ((round = 1; round <= rounds; round++)); do echo "${figures["$1 $round"]}" | cut -d' ' -f"$2"; done \
    | sort -g | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'
}
# ratio STATE REFERENCE: the median over the rounds of the state's CPU over the reference's in that round.
ratio() {
  for ((round = 1; round <= rounds; round++)); do
    echo "${figures["$1 $round"]%% *} ${figures["$2 $round"]%% *}"
  done | awk '{ print ($2 > 0 ? $1 / $2 : 0) }' | sort -g | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'
}
verdict() { awk -v value="$1" -v target="$2" 'BEGIN { print (value <= target ? "met" : "NOT met") }'; }
summary() {
  printf '%-34s %8.3f %% of one core  %6.1f wake-ups/s  RSS %5s MB  %2s threads  scan %6.3f %%' "$1" "$(median "$1" 1)" \
    "$(median "$1" 2)" "$(median "$1" 3)" "$(median "$1" 4)" "$(median "$1" 5)"
}

echo "load averages at start: $(cut -d' ' -f1-3 /proc/loadavg); $(ls /proc | grep -c '^[0-9]') processes"

if [ -n "${REST_INTERFACES:-}" ]; then
  declare -A pid_of
  for count in $REST_INTERFACES; do start_program "interfaces-$count" "$count"; pid_of[$count]=$started; done
  sleep 10
  for count in $REST_INTERFACES; do
    kill -0 "${pid_of[$count]}" 2>/dev/null || { echo "pelorix with $count interfaces ended; see its log"; cat "$scratch/interfaces-$count/program.log"; exit 1; }
  done
  for ((round = 1; round <= rounds; round++)); do
    echo "round $round (load $(cut -d' ' -f1 /proc/loadavg)):"
    # Each round the other program goes first.
    order=$REST_INTERFACES; ((round % 2 == 0)) && order=$(echo "$REST_INTERFACES" | tr ' ' '\n' | tac | tr '\n' ' ')
    for count in $order; do record "at rest, $count interfaces" "$round" "$(measure "${pid_of[$count]}")"; done
  done
  echo "medians of $rounds rounds of ${seconds} s:"
  first=${REST_INTERFACES%% *}
  for count in $REST_INTERFACES; do
    r=$(ratio "at rest, $count interfaces" "at rest, $first interfaces")
    echo "$(summary "at rest, $count interfaces")  $(printf '%.2f' "$r")x the one with $first (at most 1.1x: $(verdict "$r" 1.1))"
  done
  echo "load averages at end: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

start_program pelorix; program=$started
"$resting" & yardstick=$!
sleep 10
kill -0 "$program" 2>/dev/null || { echo "pelorix ended at start; see its log"; cat "$scratch/pelorix/program.log"; exit 1; }
echo "at rest before any popover opened:"
for ((round = 1; round <= rounds; round++)); do
  # Each round the other one goes first.
  if ((round % 2)); then
    record "closed, fresh" "$round" "$(measure "$program")"; record "plain resting program" "$round" "$(measure "$yardstick")"
  else
    record "plain resting program" "$round" "$(measure "$yardstick")"; record "closed, fresh" "$round" "$(measure "$program")"
  fi
done
kill "$yardstick"; wait "$yardstick" 2>/dev/null; yardstick=
mapping_rss "$program" >"$scratch/fresh.rss"

# Status items: columns of the top strip whose pixels differ from the strip's background.
import -window root "$scratch/strip.png"
items=$(convert "$scratch/strip.png" -crop ${width}x16+0+4 +repage -scale ${width}x1! -depth 8 txt:- 2>/dev/null \
  | awk -F'[ ,:]+' 'NR > 1 { x = $1; c = $0; sub(/.*#/, "", c); c = substr(c, 1, 6)
        if (NR == 2) bg = c
        if (c != bg) { if (start < 0 || x - last > 8) { if (start >= 0) print start, last; start = x }; last = x } }
      BEGIN { start = -1 } END { if (start >= 0) print start, last }')
# Every popover, by title, with the first point of the strip that opens it.
declare -A popover_at; popovers=()
resting=$(open_titles)
while read -r from to; do
  [ -n "$from" ] || continue
  for ((x = from; x <= to; x += 3)); do
    xdotool mousemove "$x" 12 click 1; sleep 1
    title=$(popover_title "$resting")
    [ -n "$title" ] || continue
    if [ -z "${popover_at[$title]:-}" ]; then popover_at[$title]=$x; popovers+=("$title"); fi
    close_popover
  done
done < <(echo "$items" | sort -rn)
echo "popovers found: $(for title in "${popovers[@]}"; do printf '%s at x=%s, ' "$title" "${popover_at[$title]}"; done)"

declare -A calendar_mb
for ((round = 1; round <= rounds; round++)); do
  echo "round $round (load $(cut -d' ' -f1 /proc/loadavg)):"
  record "closed, every popover used" "$round" "$(measure "$program")"
  mapping_rss "$program" >"$scratch/used.rss"
  calendar_mb[$round]=$(calendar_growth_mb "$scratch/fresh.rss" "$scratch/used.rss")
  for title in "${popovers[@]}"; do
    xdotool mousemove "${popover_at[$title]}" 12 click 1; sleep 2
    [ "$(popover_title "$resting")" = "$title" ] || echo "  (the click at x=${popover_at[$title]} did not open $title)"
    record "$title open" "$round" "$(measure "$program")"
    if [ -n "${KEEP_SHOTS:-}" ] && [ "$round" = 1 ]; then mkdir -p "$KEEP_SHOTS"; import -window root "$KEEP_SHOTS/$title.png"; fi
    close_popover
  done
  "$plain" >/dev/null 2>&1 & window=$!
  sleep 3
  record "plain 60 Hz window" "$round" "$(measure "$window")"
  kill "$window"; wait "$window" 2>/dev/null; window=
done

echo "medians of $rounds rounds of ${seconds} s$( ((processes)) && echo ", $processes extra sleeping processes"):"
cpu=$(median "closed, fresh" 1); wakes=$(median "closed, fresh" 2); rss=$(median "closed, fresh" 3)
echo "$(summary "closed, fresh")"
echo "  rest: CPU at most 0.05 %: $(verdict "$cpu" 0.05); wake-ups at most 2.0/s: $(verdict "$(printf '%.1f' "$wakes")" 2.0); RSS at most 40 MB: $(verdict "$rss" 40)"
echo "$(summary "plain resting program")  the program at rest is $(printf '%.2f' "$(ratio "closed, fresh" "plain resting program")")x it"
echo "$(summary "closed, every popover used")"
used=$(median "closed, every popover used" 3)
calendar=$(for ((round = 1; round <= rounds; round++)); do echo "${calendar_mb[$round]}"; done | sort -g | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }')
less=$(awk -v a="$used" -v b="$calendar" 'BEGIN { printf "%.1f", a - b }')
echo "  after every popover was opened and closed: RSS $used MB, of which the calendar store's libraries $calendar MB;" \
  "$less MB without them (at most 45 MB: $(verdict "$less" 45))"
echo "  threads left after use: $(cat /proc/"$program"/task/*/comm 2>/dev/null | sort | uniq -c | awk '{ n = $1; $1 = ""; printf "%s%s%s", sep, substr($0, 2), (n > 1 ? " x" n : ""); sep = ", " }')"
for title in "${popovers[@]}"; do
  r=$(ratio "$title open" "plain 60 Hz window")
  echo "$(summary "$title open")  $(printf '%.2f' "$r")x the plain window (at most 1.5x: $(verdict "$r" 1.5))"
done
echo "$(summary "plain 60 Hz window")"
echo "load averages at end: $(cut -d' ' -f1-3 /proc/loadavg)"
