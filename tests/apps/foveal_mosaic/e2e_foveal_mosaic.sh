#!/bin/bash
# The real foveal_mosaic: with the pointer moving, the picture is sharp in a
# window tied to it and coarse (flat 10- and 30-pixel squares) elsewhere;
# the sharp window follows the pointer.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
copy_program foveal_mosaic
[[ -e "$DATA/images/image.jpg" ]] || fail "sample picture missing"
start_program "$PROGRAM"
wait_for_window "$PROGRAM_PID" foveal_mosaic
focus_window

# The stored pointer drifts by (200, 170) every frame without a pointer
# event, so the pointer is kept moving (one pixel to and fro) while the
# screen is taken. With one or two frames since the last event, the sharp
# window covers at least (px + 84 .. px + 382, py + 154 .. py + 362).
jiggle_at() {
  local x="$1" y="$2"
  ( while :; do xdotool mousemove "$x" "$y" mousemove $((x + 1)) "$y"; done ) &
  JIGGLE_PID=$!
  E2E_PIDS+=("$JIGGLE_PID")
}
stop_jiggle() {
  kill "$JIGGLE_PID" 2>/dev/null || true
  wait "$JIGGLE_PID" 2>/dev/null || true
}

# Share of pixels in a 40 x 40 patch centred on (x, y) that differ from
# their left neighbour: high in the picture, low in flat squares.
detail() {
  convert "$1" -crop "40x40+$(($2 - 20))+$(($3 - 20))" +repage \
    \( +clone -roll +1+0 \) -compose difference -composite \
    -crop 39x40+1+0 +repage -separate -evaluate-sequence max -threshold 0 \
    -format '%[fx:int(100*mean)]' info:
}
sharp() { (($(detail "$@") >= 50)); }
coarse() { (($(detail "$@") <= 30)); }

# shots_at X Y NAME SX SY: three screenshots with the pointer moving at
# (X, Y), once the sharp window has come to (SX, SY).
shots_at() {
  jiggle_at "$1" "$2"
  screen_until 10 "$E2E_TMP/$3-0.png" sharp "$E2E_TMP/$3-0.png" "$4" "$5" || true
  for i in 1 2 3; do
    screenshot "$E2E_TMP/$3-$i.png"
    sleep 0.1  # the shots some frames apart
  done
  stop_jiggle
}
# At least two of the three shots agree (a frame may come late).
mostly() {
  local test="$1" name="$2" x="$3" y="$4" ok=0 i
  for i in 1 2 3; do
    "$test" "$E2E_TMP/$name-$i.png" "$x" "$y" && ok=$((ok + 1))
  done
  ((ok >= 2))
}

shots_at 300 150 first 530 410
mostly sharp first 530 410 || fail "not sharp at 530,410 with the pointer at 300,150 ($(detail "$E2E_TMP/first-1.png" 530 410))"
mostly coarse first 110 350 || fail "not coarse left of the sharp window ($(detail "$E2E_TMP/first-1.png" 110 350))"
mostly coarse first 280 610 || fail "not coarse below the sharp window ($(detail "$E2E_TMP/first-1.png" 280 610))"

shots_at 50 350 second 280 610
mostly sharp second 280 610 || fail "the sharp window did not follow to 280,610 ($(detail "$E2E_TMP/second-1.png" 280 610))"
mostly coarse second 530 410 || fail "still sharp at the old place 530,410 ($(detail "$E2E_TMP/second-1.png" 530 410))"

# At rest the stored pointer runs off: after a moment nothing is sharp.
screen_until 10 "$E2E_TMP/rest.png" coarse "$E2E_TMP/rest.png" 280 610 || true
coarse "$E2E_TMP/rest.png" 280 610 || fail "still sharp with the pointer at rest ($(detail "$E2E_TMP/rest.png" 280 610))"

xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "foveal_mosaic ok"
