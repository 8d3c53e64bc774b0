#!/bin/bash
# The real particle_field: the points flee the resting pointer, every
# drawing mode shows them, and gaze messages in state 4 sent with oscsend
# pour new points from the pointer until another state comes; a held 'z'
# adds its points once.
# What takes frames is waited for in the program's own frames, counted by
# its movie (one movie frame per program frame while 'x' records), not in
# seconds: a loaded machine or the sanitized build draws far fewer a second.
#
# Where user namespaces are available the run gets a network of its own, so
# that the gaze port 12345 is free whatever else runs on this machine.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1600x1024
copy_program particle_field
start_program "$PROGRAM"
wait_for_window "$PROGRAM_PID"
focus_window
if grep -q "cannot listen" "$E2E_TMP/err"; then fail "the gaze port is taken: $(cat "$E2E_TMP/err")"; fi

brightness() { mean_brightness "$@"; }  # FILE X Y W H

# frames: the frames the program has run since 'x', as its movie counts them
# (the movie's index follows its frames by half a second or so).
movie="$DATA/test.mov"
frames() {
  local n
  n="$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames \
    -of default=nw=1:nk=1 "$movie" 2>/dev/null)" || n=0
  [[ "$n" =~ ^[0-9]+$ ]] && echo "$n" || echo 0
}
# screen_within FRAMES FILE CHECK [ARGS...]: screenshots into FILE until CHECK
# passes on one; false once the program has run FRAMES frames more without
# (or has drawn nothing new for a minute). Sets TOOK to the frames it took.
screen_within() {
  local more="$1" shot="$2" start now last patience idle
  shift 2
  patience="$(scaled 60)"
  patience="${patience%.*}"
  start="$(frames)"
  last="$start"
  idle=$((SECONDS + patience))
  while :; do
    now="$(frames)"
    TOOK=$((now - start))
    if screenshot "$shot" && "$@"; then return 0; fi
    ((now < start + more)) || return 1
    if ((now > last)); then
      last="$now"
      idle=$((SECONDS + patience))
    fi
    ((SECONDS < idle)) || return 1
  done
}
# wait_frames N: until the program has run N frames more.
wait_frames() {
  local frames_end=$(($(frames) + $1))  # not "end": wait_until has its own
  more_frames() { (($(frames) >= frames_end)); }
  wait_until 60 more_frames
}

xdotool key x
wait_until 30 has_frames "$movie" 1 || fail "'x' did not start the movie that counts the frames"
xdotool mousemove --sync 800 500
fled() {
  near="$(brightness "$E2E_TMP/flee.png" 770 470 60 60)"
  far="$(brightness "$E2E_TMP/flee.png" 270 470 60 60)"
  ((far >= 5 && near * 4 <= far))
}
screen_within 300 "$E2E_TMP/flee.png" fled || true
echo "around the pointer $near, far from it $far (after $TOOK frames)"
((far >= 5)) || fail "too few points on screen ($far)"
((near * 4 <= far)) || fail "the points did not flee the pointer ($near against $far)"

for mode in 2 3 1; do
  xdotool key "$mode"
  like_mode_1() {
    b="$(brightness "$E2E_TMP/mode$mode.png" 200 200 400 400)"
    ((b * 10 >= far * 7 && b * 10 <= far * 13))
  }
  screen_within 120 "$E2E_TMP/mode$mode.png" like_mode_1 || fail "mode $mode shows brightness $b, mode 1 showed $far"
done

# A gaze sender in state 4: new points from the pointer, every frame.
send_state() { oscsend localhost 12345 /regard/position iiii 1200 300 0 "$1"; }
# Measured once the pointer has cleared its whole square of points, which
# takes frames after the 60 x 60 of the flee check is clear.
wait_frames 60 || fail "the program stopped drawing"
screenshot "$E2E_TMP/before.png"
before="$(brightness "$E2E_TMP/before.png" 700 400 200 200)"
send_state 4
pouring() {
  poured="$(brightness "$E2E_TMP/spawn.png" 700 400 200 200)"
  ((poured >= 2 * before + 10))
}
screen_within 300 "$E2E_TMP/spawn.png" pouring || true
send_state 0
echo "around the pointer before $before, while pouring $poured (after $TOOK frames)"
((poured >= 2 * before + 10)) || fail "no points poured from the pointer ($poured against $before)"
# Released at the pointer, not at the gaze position (1200, 300).
gaze="$(brightness "$E2E_TMP/spawn.png" 1150 250 100 100)"
usual="$(brightness "$E2E_TMP/flee.png" 1150 250 100 100)"
((gaze * 2 <= usual * 3 + 10)) || fail "points poured at the gaze position ($gaze against $usual)"

# State 0 stops the pouring: the cloud falls away under gravity.
fallen() {
  after="$(brightness "$E2E_TMP/after.png" 700 400 200 200)"
  ((after * 2 <= poured))
}
screen_within 300 "$E2E_TMP/after.png" fallen || true
echo "around the pointer after state 0: $after (after $TOOK frames)"
((after * 2 <= poured)) || fail "points still pour after state 0 ($after)"

# 'z' held for 3 s adds 400000 points once. Counted from the share of lit
# pixels far from where the gaze points poured (x 1150 to 1550): n points
# spread at random light 1 - exp(-n / pixels) of them.
lit() {  # FILE: per mille of lit pixels in that band
  convert "$1" -crop 400x900+1150+50 +repage -threshold 10% -format '%[fx:int(1000*mean)]' info:
}
screenshot "$E2E_TMP/before-z.png"
xdotool keydown z
sleep 3  # held for 3 s, as the program asks
xdotool keyup z
wait_frames 60 || fail "the program stopped drawing"  # the points added settle over the screen
screenshot "$E2E_TMP/after-z.png"
ratio="$(awk -v a="$(lit "$E2E_TMP/before-z.png")" -v b="$(lit "$E2E_TMP/after-z.png")" \
  'BEGIN { if (a <= 0 || b >= 1000) print 0; else printf "%.1f", log(1 - b / 1000) / log(1 - a / 1000) }')"
echo "points after 'z' held: $ratio times as many as before"
awk -v r="$ratio" 'BEGIN { exit !(r >= 3.5 && r <= 7) }' ||
  fail "'z' held added $ratio times the points there were (5 for one press of 400000 to 100000)"

xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
echo "particle_field ok"
