#!/bin/bash
# The real sequence_recall under Xvfb, its sound written to a wave file:
# the start-up console, a petal fired by dwelling that plays its own sample,
# the 'd' report; then a run with a sample and the font missing.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/support/sound_lib.sh"
start_xvfb 1920x1200
use_wave_output
copy_program sequence_recall
pitches=(440 587 740 988)  # none a harmonic of another
for k in 0 1 2 3; do
  write_tone "$DATA/son/pata_$k.wav" 0.6 "${pitches[$k]}"
done

# Line by line into the console file, so that it can be followed.
start_program stdbuf -oL "$PROGRAM"
wait_for_window "$PROGRAM_PID" sequence_recall
focus_window
xdotool mousemove --sync 1000 250  # top-right petal: pata_0
# Off the board once the dwell has fired the petal, before the sample ends
# (the petal would fire again then).
wait_until 10 console_says '^joue \? 1' || fail "the petal did not fire: $(tail -n1 "$E2E_TMP/out")"
xdotool mousemove --sync 1700 1100  # off the board
# The sample played to its end: silence follows its lines.
sample_ended() { [[ "$(tail -n1 "$E2E_TMP/out")" == "joue ? 0; lecteur ? 0" ]]; }
wait_until 10 sample_ended || fail "the sample did not end: $(tail -n1 "$E2E_TMP/out")"
xdotool key d
wait_until 5 grep -aq 'nbNotesJ' "$E2E_TMP/out" || fail "no 'd' report"
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"

python3 - "$E2E_TMP/out" <<'PY' || fail "console output"
import re, sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
assert lines[-1] == b"", "last line unterminated"
lines = lines[:-1]
assert re.fullmatch(rb"([0-3], ){10}", lines[0]), lines[0]
assert lines[1] == b"nospaces: ", lines[1]
notes = lines[2]
assert notes == lines[0].replace(b", ", b""), (lines[0], notes)
report = [i for i, l in enumerate(lines) if l.startswith(b"\xb0")]
assert len(report) == 1, "one 'd' report expected"
r = report[0]
assert lines[r:r + 4] == [b"\xb0nbNotesJ: 1; strUser[]= ", b"0",
                          b"strPiste (Generated): ", notes], lines[r:r + 4]
status = lines[3:r] + lines[r + 4:]
assert len(status) >= 20, len(status)
for l in status:
    assert re.fullmatch(rb"joue \? [01]; lecteur \? 0", l), l
assert b"joue ? 1; lecteur ? 0" in status, "the petal's sample never played"
assert status[0] == b"joue ? 0; lecteur ? 0"
PY
expect_tones "${pitches[0]}" "${pitches[1]} ${pitches[2]} ${pitches[3]}"

# A missing sample and a missing font are logged; the program runs on.
rm "$DATA/son/pata_2.wav" "$DATA/type/helvetica.ttf"
# Line by line into the console file, so that it can be followed.
start_program stdbuf -oL "$PROGRAM"
wait_for_window "$PROGRAM_PID" sequence_recall
focus_window
frames_go_on() { (($(grep -c '^joue ? 0; lecteur ? 0$' "$E2E_TMP/out") >= 10)); }
wait_until 10 frames_go_on || true
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
grep -qxF "[error] ofFmodSoundPlayer: Could not load sound file $DATA/son/pata_2.wav" \
  "$E2E_TMP/err" || fail "no load error for the missing sample: $(cat "$E2E_TMP/err")"
grep -q "ofTrueTypeFont::drawString - Error : font not allocated" "$E2E_TMP/err" ||
  fail "no drawing error for the missing font"
(($(grep -c '^joue ? 0; lecteur ? 0$' "$E2E_TMP/out") >= 10)) || fail "frames did not go on"
echo "sequence_recall ok"
