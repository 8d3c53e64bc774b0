#!/bin/bash
# The real video_viewing under Xvfb: the console answered on standard
# input, then Return, Backspace, ')' through the three videos with xdotool.
# The three movies are read by ffprobe, GStreamer and mediainfo alike, and
# their frames show the videos that played; the notes file holds the typed
# bytes; releasing '=' on video 3 raises the "alert" box.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/apps/video_viewing/viewing_lib.sh"
start_xvfb 1280x1024
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

use_built_viewing e2e

start_with_console "$program"
notes="Ana, F, 34, dessin"
answer_intake "$notes" "$(tr a-z A-Z <<<"$name")" 0
focus_window

# One video after another: Return, 1.5 s of recording, Backspace, ')'.
for k in 1 2 3; do
  xdotool key Return
  sleep 1.5  # the length of the recording
  # a loaded machine may give it fewer frames: then until it has the 30 the
  # movie must hold
  wait_until 30 has_frames "$session/${name}_savedmovie-$k.mov" 30 ||
    fail "movie $k: fewer than 30 frames indexed"
  ((k == 2)) && screenshot "$E2E_TMP/playing.png"
  xdotool key BackSpace
  wait_until 10 movie_finished "$session/${name}_savedmovie-$k.mov" || fail "movie $k not finished"
  ((k < 3)) && xdotool key parenright
done

# The closing box on the '=' release with video 3 current.
end_with_closing_box

# What the window showed while video 2 played: the area holds a picture,
# the bands above and below it stay black.
[[ "$(mean_brightness "$E2E_TMP/playing.png" 0 81 1024 607)" -gt 40 ]] || fail "no video in the area"
[[ "$(mean_brightness "$E2E_TMP/playing.png" 0 40 1024 40)" -lt 2 ]] || fail "something above the area"
[[ "$(mean_brightness "$E2E_TMP/playing.png" 0 688 1024 80)" -lt 2 ]] || fail "something below the area"

# The notes file, byte for byte.
[[ "$(cat "$session/notes_$name.txt")" == "$notes" ]] || fail "notes file differs"
[[ "$(stat -c %s "$session/notes_$name.txt")" == "${#notes}" ]] || fail "notes file has extra bytes"

# psnr_best MOVIE INDEX SOURCE: the best PSNR (dB) of the movie's frame
# INDEX against every frame of the source video's first 2.5 s (a recording
# of 1.5 s starts with the video) stretched to 1024 x 607.
psnr_best() {
  local still="$E2E_TMP/still.png"
  ffmpeg -nostdin -v error -y -i "$1" -vf "select=eq(n\,$2)" -frames:v 1 "$still"
  ffmpeg -nostdin -v error -t 2.5 -i "$3" -loop 1 -i "$still" -lavfi \
    "[0:v]scale=1024:607,format=rgb24[s];[1:v]format=rgb24[m];[s][m]psnr=shortest=1:stats_file=$E2E_TMP/psnr.log" \
    -f null - || return 1
  sed -E 's/.*psnr_avg:([0-9.inf]+).*/\1/' "$E2E_TMP/psnr.log" | sort -g | tail -1
}

for k in 1 2 3; do
  movie="$session/${name}_savedmovie-$k.mov"
  [[ -s "$movie" ]] || fail "movie $k missing"
  IFS=, read -r codec width height timebase frames counted < <(
    ffprobe -v error -count_frames -select_streams v:0 \
      -show_entries stream=codec_name,width,height,time_base,nb_frames,nb_read_frames \
      -of csv=p=0 "$movie")
  [[ "$codec,$width,$height,$timebase" == "mjpeg,1024,607,1/600" ]] ||
    fail "movie $k: ffprobe reads $codec $width x $height at $timebase"
  [[ "$frames" == "$counted" ]] || fail "movie $k: $frames frames announced, $counted decoded"
  # 1.5 s of recording: at least 30 grabs (20 a second), at most 120 a second.
  ((frames >= 30 && frames <= 200)) || fail "movie $k: $frames frames"
  duration="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$movie")"
  awk -v d="$duration" -v n="$frames" 'BEGIN { exit !(d > n / 30 - 0.001 && d < n / 30 + 0.001) }' ||
    fail "movie $k lasts $duration s for $frames frames of 1/30 s"

  gst="$(gst-discoverer-1.0 -v "$movie" 2>&1)"
  grep -q "image/jpeg" <<<"$gst" || fail "movie $k: GStreamer sees no JPEG video: $gst"
  grep -Eq "Width: 1024" <<<"$gst" && grep -Eq "Height: 607" <<<"$gst" ||
    fail "movie $k: GStreamer size differs"
  gst_ns="$(sed -nE 's/^ *Duration: ([0-9]+):([0-9]+):([0-9.]+)$/\1 \2 \3/p' <<<"$gst" | head -1 |
    awk '{printf "%d", ($1 * 3600 + $2 * 60 + $3) * 1000}')"
  ((gst_ns == frames * 1000 / 30 || gst_ns == frames * 1000 / 30 + 1 || gst_ns + 1 == frames * 1000 / 30)) ||
    fail "movie $k: GStreamer duration $gst_ns ms for $frames frames"

  info="$(mediainfo --Inform='Video;%Format%,%Width%,%Height%,%FrameCount%' "$movie")"
  [[ "$info" == "JPEG,1024,607,$frames" ]] || fail "movie $k: mediainfo reads $info"

  # Frames from the first and the second half of the recording show the
  # video that played (the very first frame grabs the window before it).
  for at in $((frames / 3)) $((frames * 2 / 3)); do
    best="$(psnr_best "$movie" "$at" "$data/mov/movie$k.mp4")" || fail "psnr of movie $k failed"
    awk -v p="$best" 'BEGIN { exit !(p == "inf" || p >= 25) }' ||
      fail "movie $k frame $at: best PSNR $best dB against movie$k.mp4"
    echo "movie $k frame $at: $best dB"
  done
  # and not another video
  other=$((k % 3 + 1))
  worse="$(psnr_best "$movie" "$at" "$data/mov/movie$other.mp4")"
  awk -v p="$worse" 'BEGIN { exit !(p < 20) }' ||
    fail "movie $k frame $at also matches movie$other.mp4 ($worse dB)"
done
echo "video_viewing ok"
