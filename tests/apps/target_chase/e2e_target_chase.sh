#!/bin/bash
# The real target_chase under Xvfb: moving the pointer onto the target
# replaces it by a new one joined to it by a line.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
start_program "$SUITE_SOURCE_DIR/apps/target_chase/bin/target_chase"
wait_for_window "$PROGRAM_PID"
xdotool mousemove --sync 1023 0
focus_window
xdotool mousemove --sync 1023 0

# The grey (0x555555) centre dot marks the target; prints "x y".
find_target() {
  convert "$1" -depth 8 txt:- | grep -m1 '#555555' | sed -E 's/^([0-9]+),([0-9]+):.*/\1 \2/'
}

# target_on FILE: a screenshot showing a target, at "$target".
target_on() { screenshot "$1" && target="$(find_target "$1" || true)" && [[ -n "$target" ]]; }
wait_until 5 target_on "$E2E_TMP/before.png" || fail "no target on screen"
read -r tx ty <<<"$target"
# The dot is drawn with radius 2 around the centre; the first match is its
# top-left part.
tx=$((tx + 1)); ty=$((ty + 1))

xdotool mousemove --sync "$tx" "$ty"
moved_target() {
  target_on "$E2E_TMP/after.png" || return 1
  read -r nx ny <<<"$target"
  nx=$((nx + 1)); ny=$((ny + 1))
  ((nx - tx >= 5 || tx - nx >= 5 || ny - ty >= 5 || ty - ny >= 5))
}
wait_until 5 moved_target || fail "the target did not move ($tx,$ty)"
xdotool mousemove --sync 1023 0
# The previous target is a white dot now, and a white line leads from it to
# the new one: sample its middle.
mx=$(((tx + nx) / 2)); my=$(((ty + ny) / 2))
dot_and_line() {
  screenshot "$E2E_TMP/after.png"
  read -r r g b < <(pixel "$E2E_TMP/after.png" "$tx" "$ty")
  line="$(mean_brightness "$E2E_TMP/after.png" $((mx - 2)) $((my - 2)) 5 5)"
  ((r > 200 && line > 40))
}
wait_until 5 dot_and_line || fail "no dot at the previous target ($r $g $b) or no line to the new one ($line)"
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "target_chase ok"
