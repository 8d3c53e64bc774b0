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

sleep 0.3
screenshot "$E2E_TMP/before.png"
read -r tx ty < <(find_target "$E2E_TMP/before.png") || fail "no target on screen"
# The dot is drawn with radius 2 around the centre; the first match is its
# top-left part.
tx=$((tx + 1)); ty=$((ty + 1))

xdotool mousemove --sync "$tx" "$ty"
sleep 0.3
xdotool mousemove --sync 1023 0
sleep 0.3
screenshot "$E2E_TMP/after.png"
read -r nx ny < <(find_target "$E2E_TMP/after.png") || fail "no new target"
nx=$((nx + 1)); ny=$((ny + 1))
if ((nx - tx < 5 && tx - nx < 5 && ny - ty < 5 && ty - ny < 5)); then
  fail "the target did not move ($tx,$ty)"
fi
# The previous target is a white dot now, and a white line leads from it to
# the new one: sample its middle.
read -r r g b < <(pixel "$E2E_TMP/after.png" "$tx" "$ty")
((r > 200)) || fail "no dot at the previous target ($r $g $b)"
mx=$(((tx + nx) / 2)); my=$(((ty + ny) / 2))
b="$(mean_brightness "$E2E_TMP/after.png" $((mx - 2)) $((my - 2)) 5 5)"
((b > 40)) || fail "no line between the targets ($b)"
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "target_chase ok"
