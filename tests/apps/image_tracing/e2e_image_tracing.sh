#!/bin/bash
# The real image_tracing under Xvfb through a session of two pictures: the
# console answered on standard input, then Return, pointer moves, Backspace,
# '=', ')' with xdotool. The notes file holds the typed bytes; each picture's
# screenshots are JPEGs of the window showing the picture (or the black
# background) with the green trace; its EPS drawing passes Ghostscript with
# the window as bounding box, holds the trace once however often it was drawn,
# and shows the trace where the pointer went; the
# last '=' release raises the "alert" box, and the program goes on after it.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768

data="$SUITE_SOURCE_DIR/apps/image_tracing/bin/data"
program="$SUITE_SOURCE_DIR/apps/image_tracing/bin/image_tracing"
[[ -s "$data/images/set1/image2.jpg" ]] || fail "sample pictures missing (tools/gen-data)"
[[ ! -e "$data/images/set1/image3.jpg" ]] || fail "set 1 should hold two pictures"
name="e2e$$"
session="$data/screens/$name"
trap 'rm -rf "$session"; e2e_cleanup' EXIT

start_with_console "$program"
notes="Ana, F, 34, dessin"
answer_intake "$notes" "$(tr a-z A-Z <<<"$name")" 1
focus_window

# move X Y: one pointer event at (X, Y).
move() { xdotool mousemove --sync "$1" "$2"; }
# On a screenshot, around (X, Y): the picture, or black where it was.
shown_at() { (($(mean_brightness "$1" $(($2 - 10)) $(($3 - 10)) 20 20) > 40)); }
black_at() { (($(mean_brightness "$1" $(($2 - 10)) $(($3 - 10)) 20 20) < 3)); }
stem="$session/${name}_screenshot"
# end_trace K: Backspace held and let go; its press writes picture K's EPS
# drawing, its release the full screenshot.
end_trace() {
  xdotool keydown BackSpace
  wait_until 10 test -s "$stem-$1.eps" || fail "picture $1: no EPS drawing at the Backspace press"
  xdotool keyup BackSpace
  wait_until 10 test -s "$stem-$1_full.jpg" || fail "picture $1: no screenshot at the Backspace release"
}
# picture_freed K X Y: with '=' down, frames without picture K are drawn
# (black at (X, Y)), so that it is gone from the window the trace
# screenshot copies.
picture_freed() {
  screen_until 10 "$E2E_TMP/freed-$1.png" black_at "$E2E_TMP/freed-$1.png" "$2" "$3" ||
    fail "picture $1 stayed on screen with '=' down"
}

# Picture 1: the trace is shown, the pointer moves many times while it is
# (each move draws the whole trace), and during the '=' press.
xdotool key Return
screen_until 10 "$E2E_TMP/shown-1.png" shown_at "$E2E_TMP/shown-1.png" 500 350 ||
  fail "Return did not show picture 1"
move 200 200
move 600 200
move 600 500
move 300 600
end_trace 1
for i in $(seq 60); do xdotool mousemove --sync $((880 + i % 20)) $((100 + i % 7)); done
move 900 100
xdotool keydown equal
picture_freed 1 500 350
move 901 101
xdotool keyup equal
wait_until 10 test -s "$stem-1_trace.jpg" || fail "picture 1: no trace screenshot at the '=' release"

# Picture 2: the pointer stands still while the trace is shown.
xdotool key parenright
screen_until 10 "$E2E_TMP/shown-2.png" shown_at "$E2E_TMP/shown-2.png" 600 300 ||
  fail "')' did not show picture 2"
move 150 150
move 850 150
move 850 650
end_trace 2
xdotool keydown equal
picture_freed 2 600 300
xdotool keyup equal

close_alert_box "releasing '=' on the last picture"
# The frame loop runs again: the box's place is drawn over, black, and the
# corner marker is back.
drawn_again() {
  [[ "$(mean_brightness "$1" 300 300 424 168)" -lt 2 ]] &&
    read -r r g b <<<"$(pixel "$1" 5 5)" && ((r > 200 && g < 50 && b < 50))
}
screen_until 10 "$E2E_TMP/after.png" drawn_again "$E2E_TMP/after.png" || true
[[ "$(mean_brightness "$E2E_TMP/after.png" 300 300 424 168)" -lt 2 ]] || fail "the window was not drawn again"
read -r r g b <<<"$(pixel "$E2E_TMP/after.png" 5 5)"
((r > 200 && g < 50 && b < 50)) || fail "no corner marker after the box: $r $g $b"
focus_window
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"

# The notes file, byte for byte.
[[ "$(cat "$session/notes_$name.txt")" == "$notes" ]] || fail "notes file differs"
[[ "$(stat -c %s "$session/notes_$name.txt")" == "${#notes}" ]] || fail "notes file has extra bytes"

# green_near FILE X Y: some pixel of the 3 x 3 square around (X, Y) is the
# trace's green (a one-pixel line falls on either side of a pixel edge).
green_near() {
  convert "$1" -crop "3x3+$(($2 - 1))+$(($3 - 1))" -depth 8 txt:- | tail -n +2 |
    sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' |
    awk '{ if ($2 > 150 && $2 > $1 + 60 && $2 > $3 + 60) found = 1 } END { exit !found }'
}

# check_picture K "X Y ..." (points on the trace) "X Y" (a point inside the
# picture, off the trace)
check_picture() {
  local k="$1" on="$2" off="$3" stem="$session/${name}_screenshot-$1"
  for ending in _full.jpg _trace.jpg; do
    [[ "$(identify -format '%m %w %h' "$stem$ending")" == "JPEG 1024 768" ]] ||
      fail "picture $k: $ending is not a 1024 x 768 JPEG"
  done
  set -- $on
  while (($# >= 2)); do
    green_near "${stem}_full.jpg" "$1" "$2" ||
      fail "picture $k: no trace at ($1, $2) in the full screenshot"
    green_near "${stem}_trace.jpg" "$1" "$2" || fail "picture $k: no trace at ($1, $2) in the trace screenshot"
    shift 2
  done
  set -- $off
  [[ "$(mean_brightness "${stem}_full.jpg" $(($1 - 10)) $(($2 - 10)) 20 20)" -gt 40 ]] ||
    fail "picture $k: no picture in the full screenshot"
  [[ "$(mean_brightness "${stem}_trace.jpg" $(($1 - 10)) $(($2 - 10)) 20 20)" -lt 3 ]] ||
    fail "picture $k: the trace screenshot is not black off the trace"
}
check_picture 1 "400 200 600 350 450 550" "500 350"
check_picture 2 "500 150 850 400 850 600" "600 300"

# check_eps K PATHS "X Y ..." (inside the filled trace) "X Y ..." (paper)
check_eps() {
  local k="$1" eps="$session/${name}_screenshot-$1.eps" png="$E2E_TMP/eps$1.png"
  grep -q '^%%BoundingBox: 0 0 1024 768$' "$eps" || fail "picture $k: EPS bounding box"
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -sOutputFile="$png" "$eps" \
    >"$E2E_TMP/gs.log" 2>&1 || fail "picture $k: Ghostscript refused the EPS: $(cat "$E2E_TMP/gs.log")"
  [[ "$(identify -format '%w %h' "$png")" == "1024 768" ]] || fail "picture $k: EPS page size"
  # Ghostscript names each path it fills.
  local paths
  paths="$(gs -q -dSAFER -dNODISPLAY -dBATCH -dNOPAUSE \
    -c '/eofill { (path) = newpath } def /fill { (path) = newpath } def' -f "$eps" |
    grep -c '^path$' || true)"
  [[ "$paths" == "$2" ]] || fail "picture $k: $paths trace paths in the EPS, not $2"
  set -- $3
  while (($# >= 2)); do
    [[ "$(pixel "$png" "$1" "$2")" == "0 255 0" ]] || fail "picture $k: EPS not green at ($1, $2)"
    shift 2
  done
}
# One path per picture, however often the trace was drawn on screen.
check_eps 1 1 "400 200 599 350 450 520"
check_eps 2 1 "500 152 848 400 700 400"
for spot in "800 400" "100 100" "300 700"; do
  [[ "$(pixel "$E2E_TMP/eps1.png" $spot)" == "255 255 255" ]] || fail "EPS 1 not blank at ($spot)"
done
[[ "$(pixel "$E2E_TMP/eps2.png" 300 500)" == "255 255 255" ]] || fail "EPS 2 not blank at (300, 500)"
echo "image_tracing session: ok"
