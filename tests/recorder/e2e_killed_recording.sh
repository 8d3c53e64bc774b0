#!/bin/bash
# A recording outlives its process: pointer_rays (60 frames a second) killed
# with SIGKILL after 4 s of recording leaves a movie that ffprobe, GStreamer
# and mediainfo read, holding at least the frames up to one second before the
# kill. The frame rate is taken from a run of the same length ended by
# SIGTERM, whose finished movie holds every frame.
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
  sleep "$1"  # the recording's length, which the frame counts compare
  kill -"$2" "$PROGRAM_PID"
  wait_for_exit "$PROGRAM_PID" 10 || fail "pointer_rays did not end on $2"
  [[ ! -s "$E2E_TMP/out" ]] || fail "console: $(cat "$E2E_TMP/out")"
  cp "$movie" "$E2E_TMP/$2.mov"
  readers_agree "$E2E_TMP/$2.mov" 1024 768
}

whole="$(record_for 4 TERM)"
killed="$(record_for 4 KILL)"
# Frames up to one second before the kill: three seconds' worth of the four.
owed=$((whole * 3 / 4))
echo "4 s of recording: $whole frames ended by SIGTERM, $killed kept after SIGKILL (at least $owed owed)"
((killed >= owed)) || fail "SIGKILL left $killed frames, fewer than the $owed up to a second before"
((killed <= whole + whole / 8)) || fail "SIGKILL left $killed frames, more than were recorded"
