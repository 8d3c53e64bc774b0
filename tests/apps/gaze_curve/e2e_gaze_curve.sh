#!/bin/bash
# gaze_curve as a participant's session runs it: the real executable under
# Xvfb, gaze sent by oscsend (liblo), the console lines and the screen checked.
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
start_xvfb
start_app gaze_curve
require_port

[[ "$(head -n1 "$app_out")" == "0 a: 0 b : 300" ]] || fail "first line: $(head -n1 "$app_out")"
wait_for_lines 20 5 || fail "no line per update"
grep -qvxE '0 a: 0 b : (0|300)' "$app_out" && fail "line without gaze: $(grep -vxE '0 a: 0 b : (0|300)' "$app_out" | head -n1)"

# A steady state-4 stream whose y jumps between 200 and 500 from one message
# to the next, so a point taken one update early or late lands far from
# where the rule puts it.
y_of() { echo $((200 + 300 * ($1 / 4 % 2))); }
for x in $(seq 200 4 800); do
  gaze "$x" "$(y_of "$x")" 0 4
  sleep 0.01  # about one message an update, as a tracker sends them
done
wait_for_line '^4 a: 800 b : ' 5 || fail "the stream's last message not taken"
# The preview state towards a far gaze position.
gaze 900 150 0 2
wait_for_line '^2 a: 900 b : 900$' 5 || fail "state 2 not taken"

# The points, from the console: update n adds one when its state is 4, more
# than 20 updates have passed since the last point, and the gaze x of two
# updates earlier (the previous line's last number) is above 2.
mapfile -t points < <(awk '
  { state[NR] = $1; older[NR] = $6 }
  END {
    since = 0
    for (n = 1; n <= NR; n++) {
      since++
      if (state[n] == 4 && n > 1 && older[n - 1] > 2 && since > 20) { since = 0; print older[n - 1] }
    }
  }' "$app_out")
((${#points[@]} >= 4)) || fail "only ${#points[@]} points from the stream"
first4=$(grep -n -m1 '^4 ' "$app_out" | cut -d: -f1)
echo "stream seen from update $first4; ${#points[@]} points at x = ${points[*]}"

blue() {  # the translucent curve colour over white paper, within 2 px
  local n
  n=$(count_pixels "$work/screen.png" "5x5+$(($1 - 2))+$(($2 - 2))" 'b>0.78&&b>r+0.157')
  ((n > 0))
}
last=${points[-1]}
mx=$(((last + 900) / 2)) my=$((($(y_of "$last") + 150) / 2))
curve_shown() {
  # The visible curve runs from the second point to the last.
  for x in "${points[@]:1}"; do
    blue "$x" "$(y_of "$x")" || { missing="no curve at the point ($x, $(y_of "$x"))"; return 1; }
  done
  # The preview from the last point to the gaze (900, 150).
  blue "$mx" "$my" || { missing="no preview segment at ($mx, $my)"; return 1; }
}
missing="no screenshot taken"
screen_until 5 "$work/screen.png" curve_shown || fail "$missing"
alive || fail "gaze_curve ended"
# Grid paper elsewhere.
read -r r g b < <(pixel "$work/screen.png" 150 700)
((r >= 240 && g >= 240 && b >= 240)) || fail "paper at (150, 700) is $r $g $b"
echo "PASS"
