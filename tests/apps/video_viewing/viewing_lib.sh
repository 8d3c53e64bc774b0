# Pieces of the video_viewing end-to-end scripts, on top of e2e_lib.sh.

# use_built_viewing PREFIX: the built program beside its data folder with
# the sample videos; sets program, data, name (PREFIX and this shell's PID)
# and session, whose folder is removed when the script ends.
use_built_viewing() {
  data="$SUITE_SOURCE_DIR/apps/video_viewing/bin/data"
  program="$SUITE_SOURCE_DIR/apps/video_viewing/bin/video_viewing"
  [[ -s "$data/mov/movie3.mp4" ]] || fail "sample videos missing (tools/gen-data)"
  name="$1$$"
  session="$data/records/$name"
  trap 'rm -rf "$session"; e2e_cleanup' EXIT
}

# end_with_closing_box: releasing '=' on video 3 raises the closing box;
# it is closed, then Escape must end the program.
end_with_closing_box() {
  xdotool key equal
  close_alert_box "releasing '=' on video 3"
  focus_window
  xdotool key Escape
  wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the program"
}

# Sound sessions: the players' clock log (OF_VIDEO_CLOCK_LOG) and OpenAL
# Soft's wave writer record, on the sound output's own clock, what was shown
# and heard; video_sync.py checks them.

# use_clock_log: sets CLOCK_LOG; every program started afterwards writes it.
use_clock_log() {
  CLOCK_LOG="$E2E_TMP/clock.log"
  : >"$CLOCK_LOG"
  export OF_VIDEO_CLOCK_LOG="$CLOCK_LOG"
}

# played_past FILE SECONDS: the current playback of FILE (a file name) has
# taken a frame of a movie time beyond SECONDS.
played_past() {
  awk -v f="/$1" -v s="$2" '
    substr($1, length($1) - length(f) + 1) == f { if ($2 == "play") p = 0; else if ($4 > s) p = 1 }
    END { exit !p }' "$CLOCK_LOG"
}

# sound_session NAME UNTIL: the three videos of a session, each started by
# Return and recorded until its playback passes UNTIL seconds of movie
# time, then Backspace and ')' (which starts the next video before its own
# Return starts it again). Ends with the closing box and Escape.
sound_session() {
  local name="$1" until="$2" k
  for k in 1 2 3; do
    xdotool key Return
    wait_until 30 played_past "movie$k.mp4" "$until" || fail "video $k did not play past $until s"
    xdotool key BackSpace
    wait_until 10 movie_finished "$records/$name/${name}_savedmovie-$k.mov" || fail "movie $k not finished"
    if ((k < 3)); then
      xdotool key parenright
      wait_until 20 played_past "movie$((k + 1)).mp4" 0.5 || fail "')' did not start video $((k + 1))"
    fi
  done
  end_with_closing_box
}

# flashes_in MOVIE: the number of white flashes (runs of bright frames) the
# movie shows.
flashes_in() {
  ffmpeg -nostdin -v error -i "$1" -vf scale=8:8,format=gray -f rawvideo - |
    python3 -c '
import sys
data, runs, bright = sys.stdin.buffer.read(), 0, False
for at in range(0, len(data) - 63, 64):
    now = sum(data[at:at + 64]) / 64 > 160
    runs += now and not bright
    bright = now
print(runs)'
}

# copy_with_built_records NAME: a copy of video_viewing (PROGRAM) whose
# records/ is the built data folder's, so the session NAME's folder is made
# there; it is removed when the script ends. Sets copy and records.
copy_with_built_records() {
  copy_program video_viewing
  copy="$(dirname "$PROGRAM")"
  records="$SUITE_SOURCE_DIR/apps/video_viewing/bin/data/records"
  rm -rf "$copy/data/records"
  ln -s "$records" "$copy/data/records"
  trap "rm -rf '$records/$1'; e2e_cleanup" EXIT
}
