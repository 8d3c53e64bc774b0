#!/bin/bash
# The ways a session can end besides Escape, with the real programs under
# Xvfb: SIGHUP (the terminal closed) while recording ends the program
# normally with the whole movie; the X server killed under a recording
# program (also while a message box is up) leaves the whole movie; SIGTERM
# or SIGINT while a session program's closing box is up closes it and ends
# the program normally, its notes and movie intact.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

# whole_movie FILE WHAT: the movie opens in ffprobe and GStreamer, with
# every JPEG frame written into the file in its index, and more than a few.
whole_movie() {
  local file="$1" what="$2" indexed decoded written gst
  [[ -s "$file" ]] || fail "$what: no movie"
  indexed="$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames \
    -of default=nw=1:nk=1 "$file" 2>&1 || true)"
  decoded="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=nb_read_frames -of default=nw=1:nk=1 "$file" 2>&1 || true)"
  written="$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(b"\xff\xd8\xff"))' "$file")"
  [[ "$indexed" =~ ^[0-9]+$ ]] || fail "$what: ffprobe cannot read the movie: $indexed"
  ((written >= 5)) || fail "$what: only $written frames written"
  [[ "$indexed" == "$written" && "$decoded" == "$written" ]] ||
    fail "$what: $written frames in the file, $indexed in the index, $decoded decoded"
  gst="$(gst-discoverer-1.0 "$file" 2>&1 || true)"
  grep -q "video #1: JPEG" <<<"$gst" || fail "$what: GStreamer cannot read the movie: $gst"
}

# wait_for_end PID SECONDS WHAT: waits for the end; sets STATUS.
wait_for_end() {
  wait_for_exit "$1" "$2" || fail "$3: the program did not end"
  STATUS=0
  wait "$1" || STATUS=$?
}

wait_for_alert_box() { wait_until 10 window_named alert || fail "no alert box after $1"; }

# record_frames MOVIE: 'x' (on release, as image_tracing takes it), then
# frames until the movie holds more than a few.
record_frames() {
  focus_window
  xdotool key x
  xdotool mousemove --sync 400 300
  wait_until 10 has_frames "$1" 5 || fail "no frames recorded into $1"
}

# saved FILE...: the program has written the files.
saved() {
  local file
  for file in "$@"; do [[ -s "$file" ]] || return 1; done
}

start_xvfb 1024x768

# 1. SIGHUP while recording: the normal teardown, the whole movie.
copy_program dwell_letters; program="$PROGRAM"
start_program "$program"
wait_for_window "$PROGRAM_PID"
record_frames "$(dirname "$program")/data/test.mov"
kill -HUP "$PROGRAM_PID"
wait_for_end "$PROGRAM_PID" 10 SIGHUP
[[ "$STATUS" == 0 ]] || fail "SIGHUP: exit status $STATUS: $(cat "$E2E_TMP/err")"
whole_movie "$(dirname "$program")/data/test.mov" "SIGHUP while recording"

# 2. SIGTERM (image_tracing) or SIGINT (video_viewing) while the closing box
#    is up: the box goes, the program ends with status 0, the session's
#    files are whole.
for run in "image_tracing TERM 1" "video_viewing INT 3"; do
  read -r name signal item <<<"$run"
  copy_program "$name"; program="$PROGRAM"
  data="$(dirname "$program")/data"
  rm -f "$E2E_TMP/console"  # the console pipe of the run before
  start_with_console "$program"
  answer_intake "Ana, F, 34, dessin" "fin" "$item"
  if [[ $name == image_tracing ]]; then
    movie="$data/test.mov"
    record_frames "$movie"  # gives the window the keyboard first
    xdotool key Return
    xdotool mousemove --sync 300 300 mousemove --sync 600 400
    xdotool key parenright
    xdotool mousemove --sync 300 500 mousemove --sync 700 200
    xdotool key BackSpace
    wait_until 10 saved "$data/screens/fin/fin_screenshot-2.eps" "$data/screens/fin/fin_screenshot-2_full.jpg" ||
      fail "$name: BackSpace saved no picture"
    xdotool key equal
    kept="$data/screens/fin/notes_fin.txt $data/screens/fin/fin_screenshot-2.eps"
    kept+=" $data/screens/fin/fin_screenshot-2_full.jpg"
  else
    movie="$data/records/fin/fin_savedmovie-3.mov"
    focus_window
    xdotool key Return
    wait_until 10 has_frames "$movie" 5 || fail "$name: no frames recorded into $movie"
    xdotool key equal
    kept="$data/records/fin/notes_fin.txt"
  fi
  wait_for_alert_box "the last item of $name"
  exec 3>&-
  kill -"$signal" "$PROGRAM_PID"
  wait_for_end "$PROGRAM_PID" 10 "SIG$signal with the box up in $name"
  [[ "$STATUS" == 0 ]] || fail "$name: exit status $STATUS after SIG$signal: $(cat "$E2E_TMP/err")"
  xdotool search --onlyvisible --name '^alert$' >/dev/null 2>&1 && fail "$name: the box stayed"
  for file in $kept; do [[ -s "$file" ]] || fail "$name: $file missing or empty"; done
  whole_movie "$movie" "SIG$signal with the box up in $name"
done

# 3. The X server killed under a recording program, in its frame loop and
#    while image_tracing's closing box is up: the process ends, the movie is
#    whole.
for where in loop box; do
  start_xvfb 1024x768
  xvfb_pid="${E2E_PIDS[-1]}"
  if [[ $where == loop ]]; then
    copy_program dwell_letters; program="$PROGRAM"
    start_program "$program"
    wait_for_window "$PROGRAM_PID"
    record_frames "$(dirname "$program")/data/test.mov"
  else
    copy_program image_tracing; program="$PROGRAM"
    rm -f "$E2E_TMP/console"
    start_with_console "$program"
    answer_intake "n" "perdu" 1
    record_frames "$(dirname "$program")/data/test.mov"
    xdotool key Return parenright BackSpace
    wait_until 10 saved "$(dirname "$program")/data/screens/perdu/perdu_screenshot-2_full.jpg" ||
      fail "BackSpace saved no picture"
    xdotool key equal
    wait_for_alert_box "the last picture"
  fi
  kill "$xvfb_pid"
  wait_for_end "$PROGRAM_PID" 10 "X server killed ($where)"
  grep -q "lost the connection to the X server" "$E2E_TMP/err" ||
    fail "X server killed ($where): $(cat "$E2E_TMP/err")"
  whole_movie "$(dirname "$program")/data/test.mov" "X server killed ($where)"
done

echo "session end ok"
