#!/bin/bash
# The real dwell_letters under Xvfb: the mark key and the pointer's history
# put a label in the disc, and dwelling on a square turns it red.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
start_program "$SUITE_SOURCE_DIR/apps/dwell_letters/bin/dwell_letters"
wait_for_window "$PROGRAM_PID"
focus_window

# Grey pixels of the letters' colour in the disc's label area.
label_pixels() {
  convert "$1" -crop 170x140+640+590 -fill black +opaque 'rgb(126,126,126)' \
    -fill white -opaque 'rgb(126,126,126)' -format '%[fx:int(w*h*mean)]' info:
}

screenshot "$E2E_TMP/start.png"
(($(label_pixels "$E2E_TMP/start.png") == 0)) || fail "the disc has a label at start"

xdotool mousemove --sync 100 600  # in square B
xdotool mousemove --sync 980 20
xdotool mousemove --sync 1000 740
xdotool key a                     # the mark where the pointer is
xdotool mousemove --sync 990 30   # finds the pointer at the mark: label from B
labelled() { (($(label_pixels "$E2E_TMP/label.png") > 200)); }
screen_until 5 "$E2E_TMP/label.png" labelled || fail "no label drawn in the disc"

xdotool mousemove --sync 100 100  # rest on square A
a_red() { [[ "$(pixel "$E2E_TMP/red.png" 60 60)" == "255 0 0" ]]; }
screen_until 5 "$E2E_TMP/red.png" a_red || fail "square A did not turn red"
[[ "$(pixel "$E2E_TMP/red.png" 510 60)" != "255 0 0" ]] || fail "square C is red"
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "dwell_letters ok"
