#!/bin/bash
# The real video_viewing under Xvfb, its sound written to a wave file, for a
# whole session: Return, Backspace, ')' through the three videos, each one
# restarted by its Return after ')' had started it. Each video flashes white
# where its tone pauses: in each recorded playback, every flash must be due
# within 60 ms of its pause in the sound, both on the wave writer's own
# clock (see video_sync.py), the tone must sound over the whole recorded
# playback, and the recorded movies must show the flashes.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/apps/video_viewing/viewing_lib.sh"
source "$SUITE_SOURCE_DIR/tests/support/sound_lib.sh"
start_xvfb 1280x1024
use_wave_output
use_clock_log
name="snd$$"
copy_with_built_records "$name"

# Four seconds each, flashes and pauses at 0.5 s and 1.5 s for 0.2 s.
freqs=(440 660 330)
marks="between(t,0.5,0.7)+between(t,1.5,1.7)"
for k in 1 2 3; do
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "color=c=black:s=320x192:r=30:d=4,drawbox=c=white:t=fill:enable='$marks'" \
    -f lavfi -i "aevalsrc='if($marks,0,0.7*sin(2*PI*${freqs[$((k - 1))]}*t))':s=44100:d=4" \
    -shortest -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le -f mov \
    "$copy/data/mov/movie$k.mp4"
done

start_with_console "$PROGRAM"
answer_intake "sound" "$name" 1
focus_window
sound_session "$name" 2.0
# The picture reached the screen: the recorded movies show flashes (a
# machine too busy to draw every frame may miss one of a flash's six).
for k in 1 2 3; do
  n="$(flashes_in "$records/$name/${name}_savedmovie-$k.mov")"
  ((n >= 1)) || fail "movie $k shows no flash"
done
python3 "$SUITE_SOURCE_DIR/tests/apps/video_viewing/video_sync.py" check "$WAVE_FILE" "$CLOCK_LOG" \
  movie1.mp4:15@0.5,45@1.5:440:0-4:2 movie2.mp4:15@0.5,45@1.5:660:0-4:2 \
  movie3.mp4:15@0.5,45@1.5:330:0-4:2 ||
  fail "sound and picture apart"
echo "video_viewing sound ok"
