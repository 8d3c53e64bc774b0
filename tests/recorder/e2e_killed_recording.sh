#!/bin/bash
# A recording outlives its process: pointer_rays killed with SIGKILL after
# 4 s of recording leaves a movie that ffprobe, GStreamer and mediainfo
# read, holding every frame that its index named one second before the kill,
# and more: the index moved on in that last second. A copy of the movie
# taken a second before the kill tells what was indexed then, whatever frame
# rate the machine gives the program. A run of the same length ended by
# SIGTERM, whose finished movie holds every frame, gives the bound above.
# Usage: e2e_killed_recording.sh POINTER_RAYS_EXECUTABLE
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh"
program="$1"
use_built_data "$program"
trap 'restore_built_data; e2e_cleanup' EXIT
movie="$(dirname "$program")/data/test.mov"

start_xvfb 1024x768
record_for() {  # record_for SECONDS SIGNAL: prints the frames of the movie left
  rm -f "$movie"
  start_program "$program"
  wait_for_window "$PROGRAM_PID"
  focus_window
  xdotool mousemove --sync 400 300
  xdotool key x
  wait_until 30 has_frames "$movie" 1 || fail "no frames recorded"
  sleep "$(($1 - 1))"  # the recording, up to a second before its end
  cp "$movie" "$E2E_TMP/$2-before.mov"
  sleep 1  # the recording's last second
  kill -"$2" "$PROGRAM_PID"
  wait_for_exit "$PROGRAM_PID" 10 || fail "pointer_rays did not end on $2"
  [[ ! -s "$E2E_TMP/out" ]] || fail "console: $(cat "$E2E_TMP/out")"
  cp "$movie" "$E2E_TMP/$2.mov"
  readers_agree "$E2E_TMP/$2.mov" 1024 768
}

whole="$(record_for 4 TERM)"
killed="$(record_for 4 KILL)"
owed="$(readers_agree "$E2E_TMP/KILL-before.mov" 1024 768)"
echo "4 s of recording: $whole frames ended by SIGTERM; $killed kept after SIGKILL, $owed indexed a second before it"
((killed > owed)) || fail "SIGKILL left $killed frames, not more than the $owed indexed a second before"
# the SIGTERM run's length at the machine's rate then, with room for a
# machine that ran the second faster
((killed <= whole * 2)) || fail "SIGKILL left $killed frames, more than were recorded"
