#!/bin/bash
# The real drone_bands under Xvfb, its sound written to a wave file, with
# drones in the sample formats studies bring (made with sox): 16-bit (the
# reference), 8-bit, 24-bit, 32-bit float and 64-bit float, each a tone at
# half the full scale. Hovering each band in turn, every drone must reach
# the wave output at the level of the 16-bit one.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/support/sound_lib.sh"
start_xvfb 1024x768
use_wave_output
copy_program drone_bands
# WeirdDroneyPan1 (bottom band) to 5 (top band).
pitches=(262 330 392 466 523)
formats=("-b 16 -e signed-integer" "-b 8 -e unsigned-integer" "-b 24 -e signed-integer"
  "-b 32 -e floating-point" "-b 64 -e floating-point")
for n in 1 2 3 4 5; do
  # shellcheck disable=SC2086
  sox -q -n -r 44100 -c 1 ${formats[$((n - 1))]} "$DATA/WeirdDroneyPan$n.wav" \
    synth 1.5 sine "${pitches[$((n - 1))]}" vol 0.5
done
[[ "$(soxi -e "$DATA/WeirdDroneyPan4.wav")" == *Floating* ]] || fail "the float drone is not float"

start_program "$PROGRAM"
wait_for_window "$PROGRAM_PID"
xdotool mousemove --sync 0 400  # the leftmost column is in no band
xdotool windowfocus --sync "$WINDOW_ID" 2>/dev/null || xdotool windowfocus "$WINDOW_ID"
# Band 4 (bottom) plays WeirdDroneyPan1, band 0 (top) WeirdDroneyPan5.
for n in 1 2 3 4 5; do
  xdotool mousemove --sync 600 $((768 - 153 * n + 76))
  wait_until 10 heard "${pitches[$((n - 1))]}" || fail "drone $n (${formats[$((n - 1))]}) not heard"
  xdotool mousemove --sync 0 400
done
sleep 1.6  # the last drone plays to its end
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
grep -q 'Could not load' "$E2E_TMP/err" && fail "a drone did not load: $(cat "$E2E_TMP/err")"

# The loudest 0.1 s of each pitch in the wave output, against the 16-bit one.
python3 - "$SUITE_SOURCE_DIR/tests/support" "$WAVE_FILE" "${pitches[@]}" <<'PY' || fail "a drone is not heard at its level"
import math, sys
sys.path.insert(0, sys.argv[1])
from tones_in_wave import RATE, samples
data = samples(sys.argv[2])
block = RATE // 10
def level(freq):
    best = 0.0
    w = 2 * math.pi * freq / RATE
    for at in range(0, len(data) - block, block // 2):
        re = sum(v * math.cos(w * i) for i, v in enumerate(data[at:at + block]))
        im = sum(v * math.sin(w * i) for i, v in enumerate(data[at:at + block]))
        best = max(best, 2 * math.hypot(re, im) / block / 32768)
    return best
levels = [level(float(f)) for f in sys.argv[3:]]
names = ["16-bit", "8-bit", "24-bit", "32-bit float", "64-bit float"]
print(", ".join(f"{n}: {l:.3f}" for n, l in zip(names, levels)))
sys.exit(0 if levels[0] > 0.1 and all(abs(l / levels[0] - 1) < 0.1 for l in levels) else 1)
PY
echo "drone_bands sample formats ok"
