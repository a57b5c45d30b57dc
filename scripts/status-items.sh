# Sourced by the scripts that drive the program on a virtual screen.
# status_items FOLDER [TOP [GAP]]: the status items the screen shows now, one "first-column
# last-column" line each, left to right: the runs of columns in the strip whose top row is TOP
# (0) that differ from the strip's colour, where a run ends at more than GAP (8) columns without
# any. The screenshot is kept in FOLDER/screen.png.
status_items() {
  local top=${2:-0} gap=${3:-8}
  import -window root "$1/screen.png"
  convert "$1/screen.png" -crop 1280x16+0+$((top + 4)) +repage -scale 1280x1! -depth 8 txt:- 2>/dev/null |
    awk -F'[ ,:]+' -v gap="$gap" 'NR > 1 { x = $1; c = $0; sub(/.*#/, "", c); c = substr(c, 1, 6)
        if (NR == 2) bg = c
        if (c != bg) { if (start < 0 || x - last > gap) { if (start >= 0) print start, last; start = x }; last = x } }
      BEGIN { start = -1 } END { if (start >= 0) print start, last }'
}

# end_with_sigterm [SUFFIX]: ends the program whose process is $pid with SIGTERM and expects a
# clean exit, else calls the script's fail with what happened and SUFFIX.
end_with_sigterm() {
  kill -TERM "$pid"
  local status=0
  timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end within 20 s of SIGTERM${1:-}"
  wait "$pid" || status=$?
  pid=
  ((status == 0)) || fail "the program ended with status $status after SIGTERM${1:-}"
}
