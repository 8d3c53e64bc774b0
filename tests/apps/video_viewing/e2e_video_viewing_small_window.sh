#!/bin/bash
# The real video_viewing recording while its window is lower than the video
# area (800 x 600, then 1024 x 600): it keeps running, and each movie keeps
# the area's size, black where the area lies outside the window.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/apps/video_viewing/viewing_lib.sh"
start_xvfb 1280x1024
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

use_built_viewing small

start_with_console "$program"
answer_intake "n" "$name" 1
focus_window

# resize W H: sets the window's size and waits until X reports it.
resize() {
  xdotool windowsize --sync "$WINDOW_ID" "$1" "$2" 2>/dev/null || xdotool windowsize "$WINDOW_ID" "$1" "$2"
  has_size() { [[ "$(xdotool getwindowgeometry "$WINDOW_ID" | sed -nE 's/ *Geometry: //p')" == "${1}x$2" ]]; }
  wait_until 5 has_size "$1" "$2" || fail "the window did not take ${1}x$2"
}

# Video k recorded for 1.5 s in a window of W x H, the area then at
# (W/2 - 512, H/2 - 303).
sizes=("800 600" "1024 600")
for k in 1 2; do
  read -r w h <<<"${sizes[$((k - 1))]}"
  resize "$w" "$h"
  focus_window
  xdotool key Return
  sleep 1.5  # the length of the recording
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended while recording in ${w}x$h: $(tail -3 "$E2E_TMP/err")"
  xdotool key BackSpace
  wait_until 10 movie_finished "$session/${name}_savedmovie-$k.mov" || fail "movie $k (${w}x$h) not finished"
  ((k < 2)) && xdotool key parenright
done
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended"
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"

for k in 1 2; do
  read -r w h <<<"${sizes[$((k - 1))]}"
  movie="$session/${name}_savedmovie-$k.mov"
  [[ -s "$movie" ]] || fail "movie $k missing"
  IFS=, read -r width height frames < <(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$movie")
  [[ "$width x $height" == "1024 x 607" ]] || fail "movie $k (${w}x$h): ffprobe reads $width x $height"
  ((frames >= 20)) || fail "movie $k (${w}x$h): $frames frames"
  # A frame from the middle: the video inside the window's part of the
  # area, black beyond the window's edges.
  still="$E2E_TMP/still$k.png"
  ffmpeg -nostdin -v error -y -i "$movie" -vf "select=eq(n\,$((frames / 2)))" -frames:v 1 "$still"
  x=$((w / 2 - 512)) y=$((h / 2 - 303))
  inside_w=$((w < 1024 + x ? w : 1024 + x))
  [[ "$(mean_brightness "$still" $((-x)) $((-y)) "$inside_w" $((h - 10)))" -gt 40 ]] ||
    fail "movie $k (${w}x$h): no video inside the window's part"
  # Columns outside the window (whole JPEG blocks away from its edge).
  if ((x < 0)); then
    [[ "$(mean_brightness "$still" 0 0 $((-x - 8)) 607)" -le 2 ]] ||
      fail "movie $k (${w}x$h): columns left of the window not black"
    [[ "$(mean_brightness "$still" $((w - x + 8)) 0 $((1024 - w + x - 8)) 607)" -le 2 ]] ||
      fail "movie $k (${w}x$h): columns right of the window not black"
  fi
  echo "movie $k in ${w}x$h: $width x $height, $frames frames"
done
echo "video_viewing small window ok"
