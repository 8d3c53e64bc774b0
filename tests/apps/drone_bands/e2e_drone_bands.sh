#!/bin/bash
# The real drone_bands under Xvfb, its sound written to a wave file:
# hovering a band starts that band's drone and no other.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/support/sound_lib.sh"
start_xvfb 1024x768
use_wave_output
copy_program drone_bands
# Drones of known pitches: band 2 plays WeirdDroneyPan3.
pitches=(196 233 277 330 392)
for n in 1 2 3 4 5; do
  write_tone "$DATA/WeirdDroneyPan$n.wav" 3 "${pitches[$((n - 1))]}"
done

start_program "$PROGRAM"
wait_for_window "$PROGRAM_PID"
# Focus with the pointer in the leftmost column, which is in no band.
xdotool mousemove --sync 0 400
xdotool windowfocus --sync "$WINDOW_ID" 2>/dev/null || xdotool windowfocus "$WINDOW_ID"
xdotool mousemove --sync 600 400  # band 2 of five at a height of 768
# The hovered band's upper triangle has brightened; band 0's has not.
hovered() {
  band2=$(mean_brightness "$E2E_TMP/hover.png" 480 320 60 20)
  band0=$(mean_brightness "$E2E_TMP/hover.png" 480 10 60 20)
  ((band2 > 200 && band0 < 10))
}
band2=0 band0=0
screen_until 5 "$E2E_TMP/hover.png" hovered || true
((band2 > 200)) || fail "band 2 did not brighten"
((band0 < 10)) || fail "band 0 is lit"
xdotool mousemove --sync 0 400  # the leftmost column is in no band
# The drone it started has reached the wave output.
wait_until 10 heard "${pitches[2]}" || true
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
grep -q 'Could not load' "$E2E_TMP/err" && fail "a drone did not load: $(cat "$E2E_TMP/err")"
expect_tones "${pitches[2]}" "${pitches[0]} ${pitches[1]} ${pitches[3]} ${pitches[4]}"
echo "drone_bands ok"
