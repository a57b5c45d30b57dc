# Sourced by the scripts that drive the program on a virtual screen.
# status_items FOLDER: the status items the screen shows now, one "first-column last-column" line
# each, left to right: the runs of columns in the top strip that differ from the strip's colour.
# The screenshot is kept in FOLDER/screen.png.
status_items() {
  import -window root "$1/screen.png"
  convert "$1/screen.png" -crop 1280x16+0+4 +repage -scale 1280x1! -depth 8 txt:- 2>/dev/null |
    awk -F'[ ,:]+' 'NR > 1 { x = $1; c = $0; sub(/.*#/, "", c); c = substr(c, 1, 6)
        if (NR == 2) bg = c
        if (c != bg) { if (start < 0 || x - last > 8) { if (start >= 0) print start, last; start = x }; last = x } }
      BEGIN { start = -1 } END { if (start >= 0) print start, last }'
}
