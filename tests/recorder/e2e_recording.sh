#!/bin/bash
# Records "test.mov" with the real pointer_rays under Xvfb, driven by
# xdotool, into its data folder as the build made it, and reads the movie
# with ffprobe, GStreamer and mediainfo; then checks that quitting while
# recording (Escape, SIGTERM) keeps a playable movie, and the console lines
# when the data folder is missing (a copy of the program elsewhere).
# Usage: e2e_recording.sh POINTER_RAYS_EXECUTABLE X_CLOSE_WINDOW_EXECUTABLE
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh"
program="$1"
closer="$2"
use_built_data "$program"
trap 'restore_built_data; e2e_cleanup' EXIT
movie="$(dirname "$program")/data/test.mov"

start_xvfb 1024x768

# 1. 'x' ... 'c': a movie every reader takes alike, whose frames are what
#    the window showed.
start_program "$program"
wait_for_window "$PROGRAM_PID"
focus_window
xdotool key x
for p in "300 200" "500 300" "700 450" "520 380"; do
  xdotool mousemove --sync $p
  sleep 0.2  # part of the 2.5 s recording, a few frames at each place
done
# Still pointer, no marker: the screen shows exactly what the next update
# copies into the movie.
for i in 1 2 3; do
  sleep 0.4  # part of the 2.5 s recording, screenshots some frames apart
  import -window root "$E2E_TMP/shot$i.png"
done
sleep 0.3  # the last part of the 2.5 s recording
xdotool key c
wait_until 10 movie_finished "$movie" || fail "no movie written and closed after 'c'"
[[ -s "$movie" ]] || fail "no movie written"
[[ ! -s "$E2E_TMP/out" ]] || fail "unexpected console output: $(cat "$E2E_TMP/out")"

[[ "$(probe "$movie" codec_name)" == mjpeg ]] || fail "ffprobe: not JPEG"
[[ "$(probe "$movie" codec_tag_string)" == jpeg ]] || fail "ffprobe: not a 'jpeg' sample entry"
[[ "$(probe "$movie" width)x$(probe "$movie" height)" == 1024x768 ]] || fail "ffprobe: wrong size"
[[ "$(probe "$movie" time_base)" == 1/600 ]] || fail "ffprobe: time base $(probe "$movie" time_base)"
frames="$(probe "$movie" nb_frames)"
((frames >= 20)) || fail "only $frames frames in about 2.5 s of recording"
[[ "$(probe "$movie" duration_ts)" == "$((frames * 20))" ]] || fail "duration is not 20 units a frame"
other="$(ffprobe -v error -select_streams v:0 -show_entries packet=duration -of csv=p=0 "$movie" |
  sort -u | tr '\n' ' ')"
[[ "$other" == "20 " ]] || fail "frame durations: $other"
expected_ms="$(((frames * 1000 + 15) / 30))"

info="$(mediainfo --Inform='Video;%Format%|%Width%|%Height%|%FrameCount%|%Duration%' "$movie")"
IFS='|' read -r m_format m_width m_height m_frames m_ms <<<"$info"
[[ "$m_format" == JPEG ]] || fail "mediainfo format: $info"
[[ "$m_width x $m_height" == "1024 x 768" ]] || fail "mediainfo size: $info"
[[ "$m_frames" == "$frames" ]] || fail "mediainfo frames: $info, ffprobe $frames"
((m_ms >= expected_ms - 1 && m_ms <= expected_ms + 1)) || fail "mediainfo duration $m_ms ms, want $expected_ms"

gst="$(gst-discoverer-1.0 -v "$movie" 2>&1)"
grep -q "image/jpeg" <<<"$gst" || fail "GStreamer: not JPEG: $gst"
grep -q "Width: 1024" <<<"$gst" || fail "GStreamer: width: $gst"
grep -q "Height: 768" <<<"$gst" || fail "GStreamer: height: $gst"
grep -q "Frame rate: 30/1" <<<"$gst" || fail "GStreamer: frame rate: $gst"
gst_duration="$(sed -nE 's/^ *Duration: ([0-9:.]+).*/\1/p' <<<"$gst" | head -1)"
gst_ms="$(awk -F: '{printf "%d", ($1 * 3600 + $2 * 60 + $3) * 1000 + 0.5}' <<<"$gst_duration")"
((gst_ms >= expected_ms - 1 && gst_ms <= expected_ms + 1)) || fail "GStreamer duration $gst_duration, want $expected_ms ms"
gst_frames="$(gst-launch-1.0 filesrc location="$movie" ! qtdemux ! fakesink silent=false -v 2>&1 |
  grep -c 'chain')"
[[ "$gst_frames" == "$frames" ]] || fail "GStreamer demuxed $gst_frames frames, ffprobe $frames"

# Each screenshot is one of the movie's frames: the best match is close.
for i in 1 2 3; do
  best="$(timeout 60 ffmpeg -v error -i "$movie" -loop 1 -i "$E2E_TMP/shot$i.png" -lavfi \
    "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=shortest=1:stats_file=-" -f null - 2>/dev/null |
    sed -nE 's/.*psnr_avg:([0-9.inf]+).*/\1/p' | sort -g | tail -1)"
  [[ "$best" == inf ]] || awk -v p="$best" 'BEGIN { exit !(p >= 30) }' ||
    fail "screenshot $i matches no frame: best PSNR $best dB"
  echo "screenshot $i: best PSNR $best dB"
done
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "pointer_rays did not quit on Escape"

# 2. Quitting while recording finishes the movie, however the program ends.
for how in Escape SIGTERM SIGINT close; do
  rm -f "$movie"
  start_program "$program"
  wait_for_window "$PROGRAM_PID"
  focus_window
  xdotool key x
  xdotool mousemove --sync 400 300
  wait_until 10 has_frames "$movie" 5 || fail "$how: no frames recorded"
  case "$how" in
    Escape) xdotool key Escape ;;
    close) "$closer" pointer_rays ;;
    *) kill -"${how#SIG}" "$PROGRAM_PID" ;;
  esac
  wait_for_exit "$PROGRAM_PID" 10 || fail "pointer_rays did not end on $how"
  n="$(probe "$movie" nb_frames)"
  ((n >= 5)) || fail "$how while recording: movie has '$n' frames"
  gst="$(gst-discoverer-1.0 "$movie" 2>&1 || true)"
  grep -q "video #1: JPEG" <<<"$gst" || fail "$how while recording: GStreamer cannot read the movie: $gst"
done

# 3. No data folder: the file step's message with its code, then the bail
#    line; 'c' and the frames after it print nothing.
dir="$E2E_TMP/no-data"
mkdir -p "$dir"
cp "$program" "$dir/pointer_rays"
start_program "$dir/pointer_rays"
wait_for_window "$PROGRAM_PID"
focus_window
xdotool key x
wait_until 10 console_says "^got to bail" || fail "no bail line after 'x': $(cat "$E2E_TMP/out")"
xdotool key c
sleep 0.3  # frames after 'c', which must print nothing
xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "pointer_rays did not quit"
expected=$'getting FSS spec failed -120\ngot to bail somehows '
[[ "$(cat "$E2E_TMP/out")" == "$expected" ]] ||
  fail "console: $(od -c "$E2E_TMP/out" | head)"
[[ "$(tail -c 1 "$E2E_TMP/out" | od -An -c | tr -d ' ')" == '\n' ]] || fail "no final line feed"
[[ ! -e "$dir/data" ]] || fail "a data folder was made"
echo "recording end-to-end: ok ($frames frames)"
