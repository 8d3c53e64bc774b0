#!/bin/bash
# The real video_viewing under Xvfb, its sound written to a wave file, for a
# whole session: Return, Backspace, ')' through the three videos, each one
# restarted by its Return after ')' had started it. Each video flashes white
# where its tone pauses: every flash seen on screen while a video is
# recorded must fall within 60 ms of its pause in the sound, and the tone
# must sound over the whole recorded playback.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/apps/video_viewing/viewing_lib.sh"
source "$SUITE_SOURCE_DIR/tests/support/sound_lib.sh"
start_xvfb 1280x1024
use_wave_output
copy_program video_viewing
copy="$(dirname "$PROGRAM")"
# The session folder is made in the built data folder's records/: the copy
# sees it there.
records="$SUITE_SOURCE_DIR/apps/video_viewing/bin/data/records"
rm -rf "$copy/data/records"
ln -s "$records" "$copy/data/records"
name="snd$$"
trap 'rm -rf "$records/$name"; e2e_cleanup' EXIT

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
python3 "$SUITE_SOURCE_DIR/tests/apps/video_viewing/video_sync.py" probe "$WAVE_FILE" 512 400 \
  "$E2E_TMP/probe.log" &
probe=$!
E2E_PIDS+=("$probe")
answer_intake "sound" "$name" 1
focus_window

keys="$E2E_TMP/keys.log"
press() {
  xdotool key "$1"
  echo "$1 $(date +%s.%N)" >>"$keys"
}
for k in 1 2 3; do
  press Return
  sleep 2.2  # the length of the recording, past both flashes
  press BackSpace
  wait_until 10 movie_finished "$records/$name/${name}_savedmovie-$k.mov" || fail "movie $k not finished"
  if ((k < 3)); then
    press parenright
    sleep 0.8  # the next video plays before its Return starts it again
  fi
done
end_with_closing_box
kill "$probe"
wait "$probe" || true

for k in 1 2 3; do
  [[ -s "$records/$name/${name}_savedmovie-$k.mov" ]] || fail "movie $k missing"
done
python3 "$SUITE_SOURCE_DIR/tests/apps/video_viewing/video_sync.py" check "$WAVE_FILE" "$E2E_TMP/probe.log" \
  "$keys" "${freqs[@]}" || fail "sound and picture apart"
echo "video_viewing sound ok"
