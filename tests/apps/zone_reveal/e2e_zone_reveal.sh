#!/bin/bash
# zone_reveal as a session runs it: the real executable under Xvfb, the
# pointer moved by xdotool, triggers sent by oscsend, console and screen
# checked.
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
bash "$source_dir/tools/data/zone_reveal.sh" "$source_dir/apps/zone_reveal/bin/data"
start_xvfb
start_app zone_reveal
require_port
blast="$SUITE_SOURCE_DIR/tests/gaze/osc_blast.py"

[[ "$(head -n1 "$app_out")" == "1" ]] || fail "first line: $(head -n1 "$app_out")"

# zone_after <x> <expected>: moves the pointer and waits for the zone line.
zone_after() {
  xdotool mousemove "$1" 300
  local n
  n=$(wc -l <"$app_out")
  wait_for_lines $((n + 3)) 5 || fail "no frames after moving to x = $1"
  [[ "$(tail -n1 "$app_out")" == "$2" ]] || fail "x = $1: zone $(tail -n1 "$app_out"), expected $2"
}
zone_after 100 1
zone_after 341 1
zone_after 342 2
zone_after 682 2
zone_after 683 3
zone_after 682 3
zone_after 341 3
zone_after 340 1
zone_after 500 2

# A continuous stream of trigger-0 messages: at most one used in any 11
# updates (each update of pointer mode writes one zone line).
for _ in $(seq 150); do
  gaze 0 0 0 0
  sleep 0.004  # a stream at its own pace, some messages in every update
done
# A few updates after the last sending: its messages are taken or dropped.
wait_for_lines $(($(wc -l <"$app_out") + 3)) 5 || fail "no frames after the stream"
gaps=$(awk '/^ a: /{ if (seen) print n; seen = 1; n = 0; next } { n++ }' "$app_out" | sort -n | head -n1)
used=$(grep -c '^ a: ' "$app_out")
((used >= 3)) || fail "only $used messages used"
((gaps >= 11)) || fail "two messages used $gaps updates apart"

# Three triggers within one update while the throttle is open: the oldest wins.
# The throttle of the last message used is open once 11 updates, a zone
# line each, have followed it.
frames_since_used() { awk '/^ a: /{ n = 0; next } { n++ } END { print n + 0 }' "$app_out"; }
throttle_open() { (($(frames_since_used) >= 12)); }
wait_until 5 throttle_open || fail "only $(frames_since_used) frames after the last message used"
before=$(grep -c '^ a: ' "$app_out")
python3 "$blast" triggers 12345 5 6 7
wait_for_line '^ a: 5$' 5 || fail "trigger 5 not used"
sleep 0.3  # 6 or 7 used as well would show by now
[[ $(grep -c '^ a: ' "$app_out") == $((before + 1)) ]] || fail "more than one of three used: $(grep '^ a: ' "$app_out" | tail -n3 | tr '\n' '|')"

# Reveal: the back picture with "B" starting at (312, 400).
black='r<0.25&&g<0.25&&b<0.25'
revealed() {
  letter=$(count_pixels "$work/reveal.png" 420x420+300+0 "$black")
  below=$(count_pixels "$work/reveal.png" 724x360+300+402 "$black")
  left=$(count_pixels "$work/reveal.png" 312x768+0+0 "$black")
  read -r r g b < <(pixel "$work/reveal.png" 20 2)
  ((letter > 20000 && below == 0 && left == 0 && r > 245 && g > 238 && b > 195 && b < 220))
}
letter=0 below=0 left=0 r=0 g=0 b=0
screen_until 5 "$work/reveal.png" revealed || true
((letter > 20000)) || fail "no letter: $letter black pixels"
((below == 0 && left == 0)) || fail "black outside the letter's place: $below below, $left left"
((r > 245 && g > 238 && b > 195 && b < 220)) || fail "back picture not shown: $r $g $b"

# Trigger 0 brings the front picture back and the zone follows the pointer.
# The back picture writes no lines that would tell when the throttle of
# trigger 5 opens: trigger 0 is sent again until it is used.
used_before=$(grep -c '^ a: ' "$app_out")
zero_used() {
  gaze 0 0 0 0
  (($(grep -c '^ a: ' "$app_out") > used_before)) || return 1
  [[ "$(grep '^ a: ' "$app_out" | tail -n1)" == " a: 0" ]]
}
wait_until 5 zero_used || fail "trigger 0 not used: $(grep '^ a: ' "$app_out" | tail -n1)"
xdotool mousemove 900 300
last_zone_is() { [[ "$(tail -n1 "$app_out")" == "$1" ]]; }
wait_until 5 last_zone_is 3 || fail "zone after reveal: $(tail -n1 "$app_out")"
front_shown() {
  read -r r g b < <(pixel "$work/front.png" 100 400)
  ((r > 210 && r < 225 && b > 235))
}
r=0 g=0 b=0
screen_until 5 "$work/front.png" front_shown || true
((r > 210 && r < 225 && b > 235)) || fail "front picture not shown: $r $g $b"
alive || fail "zone_reveal ended"
echo "PASS"
