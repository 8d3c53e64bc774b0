#!/bin/bash
# Videos whose streams do not start together or have a hole, played by the
# real video_viewing with its sound written to a wave file: a sound track
# that starts 1 s after the picture, a picture that starts 1 s after the
# sound, and (Matroska) a sound track with a second cut out of its middle.
# Each flashes white where its tone pauses, on the movie's timeline; every
# flash must be due within 60 ms of its pause, on the wave writer's own
# clock (video_sync.py), there is silence before the late sound and in the
# hole, and the tone everywhere else.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/apps/video_viewing/viewing_lib.sh"
source "$SUITE_SOURCE_DIR/tests/support/sound_lib.sh"
start_xvfb 1280x1024
use_wave_output
use_clock_log
name="stamps$$"
copy_with_built_records "$name"

picture() { echo "color=c=black:s=320x192:r=30:d=$1,drawbox=c=white:t=fill:enable='$2'"; }
tone() { echo "aevalsrc='if($3,0,0.7*sin(2*PI*$2*t))':s=44100:d=$1"; }
early="between(t,0.5,0.7)+between(t,1.5,1.7)"
late="between(t,1.5,1.7)+between(t,2.5,2.7)"
apart="between(t,0.5,0.7)+between(t,2.5,2.7)"
h264=(-c:v libx264 -preset ultrafast -pix_fmt yuv420p -fps_mode passthrough)
mov="$copy/data/mov"
# Sound from 1 s: flashes at 1.5 and 2.5 s on the movie's timeline.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "$(picture 4 "$late")" \
  -itsoffset 1.0 -f lavfi -i "$(tone 3 440 "$early")" "${h264[@]}" -c:a aac -f mp4 "$mov/movie1.mp4"
# Picture from 1 s: the same flashes.
ffmpeg -nostdin -loglevel error -y -itsoffset 1.0 -f lavfi -i "$(picture 3 "$early")" \
  -f lavfi -i "$(tone 4 660 "$late")" "${h264[@]}" -c:a aac -f mp4 "$mov/movie2.mp4"
# The sound of 1 s to 2 s cut out, its timestamps kept.
ffmpeg -nostdin -loglevel error -y -f lavfi -i "$(picture 4 "$apart")" \
  -f lavfi -i "$(tone 4 330 "$apart")" -af "aselect='not(between(t,1,2))'" "${h264[@]}" \
  -c:a pcm_s16le -f matroska "$mov/movie3.mp4"
[[ "$(ffprobe -v error -select_streams v -show_entries stream=start_time -of csv=p=0 "$mov/movie2.mp4")" == 1.0* ]] ||
  fail "the late picture fixture starts at 0"

start_with_console "$PROGRAM"
answer_intake "stamps" "$name" 1
focus_window
sound_session "$name" 3.0
python3 "$SUITE_SOURCE_DIR/tests/apps/video_viewing/video_sync.py" check "$WAVE_FILE" "$CLOCK_LOG" \
  movie1.mp4:45@1.5,75@2.5:440:1-4:3 movie2.mp4:15@1.5,45@2.5:660:0-4:3 \
  movie3.mp4:15@0.5,75@2.5:330:0-1,2-4:3 ||
  fail "sound and picture apart"
echo "video_viewing timestamps ok"
