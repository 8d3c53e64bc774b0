#!/bin/bash
# The real pointer_rays under Xvfb: the rays converge where the pointer goes.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
start_program "$SUITE_SOURCE_DIR/apps/pointer_rays/bin/pointer_rays"
wait_for_window "$PROGRAM_PID"
focus_window

# converges_at X Y: a screenshot shows the rays meeting at (X, Y); says what
# is missing otherwise.
converges_at() {
  local x="$1" y="$2" shot="$E2E_TMP/rays-$1-$2.png"
  screenshot "$shot"
  # Inside the ring: the background only.
  local centre
  centre="$(mean_brightness "$shot" $((x - 20)) $((y - 20)) 60 60)"
  ((centre < 20)) || { missing="ring centre at $x,$y is lit ($centre)"; return 1; }
  # Every ray runs from its border edge into the ring: a point 40% of the
  # way from its (unjittered) tip to the middle of its border edge lies
  # inside it whatever the jitter.
  local px py b
  while read -r px py; do
    b="$(mean_brightness "$shot" $((px - 2)) $((py - 2)) 5 5)"
    ((b > 60)) || { missing="no ray at $px,$py for the pointer at $x,$y ($b)"; return 1; }
  done < <(awk -v mx="$x" -v my="$y" 'BEGIN {
    W = 1024; H = 768; D = 49.5; j = 10; t = 0.4
    split(mx-D" "my-D" 5 "H/4, r1); split(mx" "my-70" "W/4" 5", r2)
    split(mx+D" "my-D" "W*0.75" 5", r3); split(mx+70" "my" "W" "H/4+5, r4)
    split(mx+D" "my+D" "W" "H*0.75, r5); split(mx" "my+70" "W*0.75" "H-20, r6)
    split(mx-D" "my+D" "W/4" "H, r7); split(mx-70" "my" 10 "H*0.75, r8)
    for (k = 1; k <= 8; k++) {
      if (k == 1) { a = r1[1]; b = r1[2]; c = r1[3]; d = r1[4] }
      if (k == 2) { a = r2[1]; b = r2[2]; c = r2[3]; d = r2[4] }
      if (k == 3) { a = r3[1]; b = r3[2]; c = r3[3]; d = r3[4] }
      if (k == 4) { a = r4[1]; b = r4[2]; c = r4[3]; d = r4[4] }
      if (k == 5) { a = r5[1]; b = r5[2]; c = r5[3]; d = r5[4] }
      if (k == 6) { a = r6[1]; b = r6[2]; c = r6[3]; d = r6[4] }
      if (k == 7) { a = r7[1]; b = r7[2]; c = r7[3]; d = r7[4] }
      if (k == 8) { a = r8[1]; b = r8[2]; c = r8[3]; d = r8[4] }
      printf "%d %d\n", a + j + t * (c - a - j), b + j + t * (d - b - j)
    }
  }')
}

check_converges_at() {
  xdotool mousemove --sync "$1" "$2"
  wait_until 5 converges_at "$1" "$2" || fail "$missing"
}
check_converges_at 300 500
check_converges_at 700 250
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "pointer_rays ok"
