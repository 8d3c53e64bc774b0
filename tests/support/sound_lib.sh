# Pieces of the sound end-to-end scripts, on top of e2e_lib.sh: OpenAL Soft
# writing what is played into a wave file, and tones checked in it.

# use_wave_output: sets WAVE_FILE; every program started afterwards plays
# into it, in real time from the moment its sound device opens.
use_wave_output() {
  WAVE_FILE="$E2E_TMP/played.wav"
  printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$WAVE_FILE" >"$E2E_TMP/alsoft.conf"
  export ALSOFT_CONF="$E2E_TMP/alsoft.conf"
  export ALSOFT_DRIVERS=wave
}

# write_tone FILE SECONDS FREQ: a sine tone, so that a script knows the
# pitch of every sound it expects to hear, whatever the sample data holds.
write_tone() {
  sox -q -n -r 44100 -c 1 -b 16 "$1" synth "$2" sine "$3" fade q 0.005 "$2" 0.05 vol 0.7
}

# tone_share FREQ: share of a block's energy at FREQ in the wave output
# (0..1; above 0.3 it sounded, below 0.05 it did not).
tone_share() {
  python3 "$SUITE_SOURCE_DIR/tests/support/tones_in_wave.py" "$WAVE_FILE" "$1" | awk '{print $2}'
}

# heard FREQ: the tone is in the wave output so far (share above 0.3); the
# file may still be being written.
heard() { awk -v s="$(tone_share "$1" 2>/dev/null)" 'BEGIN { exit !(s > 0.3) }'; }

# expect_tones "HEARD..." "SILENT...": fails unless each heard frequency is
# in the wave output and none of the silent ones is.
expect_tones() {
  local f s
  [[ -s "$WAVE_FILE" ]] || fail "no wave output written"
  for f in $1; do
    s="$(tone_share "$f")"
    awk -v s="$s" 'BEGIN { exit !(s > 0.3) }' || fail "$f Hz not heard (share $s)"
  done
  for f in $2; do
    s="$(tone_share "$f")"
    awk -v s="$s" 'BEGIN { exit !(s < 0.05) }' || fail "$f Hz heard (share $s)"
  done
}
