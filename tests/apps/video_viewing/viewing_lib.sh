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
