#!/bin/bash
# The real image_reveal on screens of other sizes than the 1600 x 1200 it
# asks for: the window fills the screen from the start, and the lens works
# over the buffers' setup size (1600 x 1200 from the top-left corner) only.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"

warm() {  # the hidden picture: red well above blue
  local r g b
  read -r r g b < <(mean_rgb "$1" $(($2 - 10)) $(($3 - 10)) 20 20)
  ((r > b + 60))
}

# screen size; pointer; a place that shows the lens; one that shows none
while read -r size pointer lens none; do
  start_xvfb "$size"
  copy_program image_reveal
  start_program "$PROGRAM"
  wait_for_window "$PROGRAM_PID" image_reveal
  geometry="$(xwininfo -id "$WINDOW_ID" | awk '/-geometry/ {print $2}')"
  [[ "$geometry" == "$size+0+0" ]] || fail "on a $size screen the window is $geometry"
  focus_window

  xdotool mousemove --sync ${pointer/,/ }
  screen_until 10 "$E2E_TMP/shot.png" warm "$E2E_TMP/shot.png" ${lens/,/ } ||
    fail "$size: no lens at $lens, pointer at $pointer"
  ! warm "$E2E_TMP/shot.png" ${none/,/ } || fail "$size: lens at $none, pointer at $pointer"

  xdotool key Escape
  wait_for_exit "$PROGRAM_PID" 10 || fail "$size: Escape did not end the program"
  rm -rf "$E2E_TMP/app"
done <<'SCREENS'
1024x768 1000,740 1000,740 600,400
1920x1440 1590,1000 1580,1000 1620,1000
SCREENS
echo "image_reveal screens ok"
