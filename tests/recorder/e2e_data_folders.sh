#!/bin/bash
# Every program has its data folder once the build is done, sample files or
# not; and 'x' ... 'c' in the programs without sample files (pointer_rays,
# target_chase, gaze_curve), run as built, records a movie there that
# ffprobe, GStreamer and mediainfo read alike.
# Usage: e2e_data_folders.sh PROGRAM_EXECUTABLE...
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh"
trap 'restore_built_data; e2e_cleanup' EXIT

for src in "$SUITE_SOURCE_DIR"/apps/*/src; do
  app="$(dirname "$src")"
  [[ -d "$app/bin/data" ]] || fail "$(basename "$app") has no data folder after the build"
done

start_xvfb 1024x768
for program in "$@"; do
  name="$(basename "$program")"
  use_built_data "$program"
  movie="$(dirname "$program")/data/test.mov"
  start_program "$program"
  wait_for_window "$PROGRAM_PID"
  focus_window
  xdotool key x
  for p in "300 200" "500 300" "700 450"; do
    xdotool mousemove --sync $p
    sleep 0.4  # part of the 1.2 s recording, a few frames at each place
  done
  xdotool key c
  wait_until 10 movie_finished "$movie" || fail "$name: no movie written and closed after 'c'"
  xdotool key Escape
  wait_for_exit "$PROGRAM_PID" 10 || fail "$name did not quit on Escape"
  ! grep -E "failed|bail" "$E2E_TMP/out" || fail "$name: the recorder failed"
  [[ -s "$movie" ]] || fail "$name wrote no movie"
  frames="$(readers_agree "$movie" 1024 768)"
  ((frames >= 10)) || fail "$name: only $frames frames in over a second of recording"
  echo "$name: $frames frames, read alike by ffprobe, GStreamer and mediainfo"
done
