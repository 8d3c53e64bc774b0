#!/bin/bash
# The programs' console, whatever it is when they start, with the real
# programs under Xvfb: a standard stream started closed is /dev/null, so
# nothing the program prints lands in its movie, its session files or the X
# connection, and the intake reads an ended input; a console whose reader has
# gone does not end the program; a display that cannot be opened is reported
# under the program's own name.
#
# Where user namespaces are available the run gets a network of its own, so
# that gaze_curve's port 12345 is free whatever else runs on this machine.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

# start_closed STDIN REDIRECTIONS COMMAND...: starts the command with stdin
# from STDIN and the redirections (closing some standard streams) applied to
# it alone; sets PROGRAM_PID.
start_closed() {
  local input="$1" redirections="$2"
  shift 2
  bash -c "exec \"\$@\" $redirections" - "$@" <"$input" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  PROGRAM_PID=$!
  E2E_PIDS+=("$PROGRAM_PID")
}

# on_dev_null WHAT FD...: the program's descriptors are /dev/null.
on_dev_null() {
  local what="$1" fd target
  shift
  for fd in "$@"; do
    target="$(readlink "/proc/$PROGRAM_PID/fd/$fd" || true)"
    [[ "$target" == /dev/null ]] || fail "$what: descriptor $fd is ${target:-closed}, not /dev/null"
  done
}

# ends_normally WHAT: SIGTERM ends the program with status 0.
ends_normally() {
  kill -TERM "$PROGRAM_PID"
  wait_for_exit "$PROGRAM_PID" 10 || fail "$1: SIGTERM did not end the program"
  local status=0
  wait "$PROGRAM_PID" || status=$?
  [[ "$status" == 0 ]] || fail "$1: exit status $status"
}

frames_of() { probe "$1" nb_frames 2>/dev/null || echo 0; }

start_xvfb 1024x768

# 1. pointer_rays with stdout and stderr closed records a movie that the
#    readers open once SIGTERM has finished it (its notice at the end went
#    into the movie's first bytes before).
copy_program pointer_rays
start_closed /dev/null ">&- 2>&-" "$PROGRAM"
wait_for_window "$PROGRAM_PID" pointer_rays
on_dev_null "pointer_rays started without stdout and stderr" 0 1 2
focus_window
xdotool key x
for xy in "300 300" "600 400" "200 500"; do xdotool mousemove --sync $xy; done
wait_until 10 has_frames "$DATA/test.mov" 10 || fail "pointer_rays: no frames recorded"
ends_normally "pointer_rays without stdout and stderr"
frames="$(readers_agree "$DATA/test.mov" 1024 768)"
echo "pointer_rays without stdout and stderr: $frames frames"

# 2. image_tracing with stderr closed: a whole session of set 1 (two
#    pictures) while recording, up to the closing box; SIGTERM ends it with
#    every file written.
copy_program image_tracing
data="$DATA"
stem="$data/screens/ferme/ferme_screenshot"
saved() {
  local file
  for file in "$@"; do [[ -s "$file" ]] || return 1; done
}
mkfifo "$E2E_TMP/console"
start_closed "$E2E_TMP/console" "2>&-" "$PROGRAM"
exec 3>"$E2E_TMP/console"
wait_for_window "$PROGRAM_PID" image_tracing
on_dev_null "image_tracing started without stderr" 2
answer_intake "Ana, F, 34, dessin" "ferme" 1
focus_window
xdotool key x
xdotool key Return
xdotool mousemove --sync 300 300 mousemove --sync 600 400 mousemove --sync 500 600
xdotool key BackSpace
wait_until 10 saved "$stem-1.eps" "$stem-1_full.jpg" || fail "image_tracing: picture 1 not saved"
xdotool key equal
wait_until 10 saved "$stem-1_trace.jpg" || fail "image_tracing: no trace screenshot of picture 1"
xdotool key parenright
xdotool mousemove --sync 300 500 mousemove --sync 700 200
xdotool key BackSpace
wait_until 10 saved "$stem-2.eps" "$stem-2_full.jpg" || fail "image_tracing: picture 2 not saved"
xdotool key equal
wait_until 10 window_named alert || fail "image_tracing: no closing box after the last picture"
exec 3>&-
ends_normally "image_tracing without stderr, its closing box up"
[[ "$(cat "$data/screens/ferme/notes_ferme.txt")" == "Ana, F, 34, dessin" ]] ||
  fail "image_tracing: notes file: $(cat "$data/screens/ferme/notes_ferme.txt")"
frames="$(readers_agree "$data/test.mov" 1024 768)"
echo "image_tracing without stderr: $frames frames"

# 3. image_tracing with stdin closed: the intake reads an ended input (empty
#    answers, picture set 4) and the session starts.
copy_program image_tracing
start_closed /dev/null "<&-" "$PROGRAM"
wait_for_window "$PROGRAM_PID" image_tracing
on_dev_null "image_tracing started without stdin" 0
wait_until 10 console_says Starting || fail "image_tracing without stdin: the intake did not end: $(cat "$E2E_TMP/out")"
ends_normally "image_tracing without stdin"

# 4. gaze_curve writing its console lines into a pipe whose reader is killed
#    while it records: it goes on recording, 'c' finishes the movie, SIGTERM
#    ends it normally.
copy_program gaze_curve
mkfifo "$E2E_TMP/lines"
cat "$E2E_TMP/lines" >/dev/null &
reader=$!
E2E_PIDS+=("$reader")
# Line by line, as on a terminal: every frame writes to the pipe.
start_closed /dev/null ">'$E2E_TMP/lines'" stdbuf -oL "$PROGRAM"
wait_for_window "$PROGRAM_PID" gaze_curve
if grep -q "cannot listen" "$E2E_TMP/err"; then fail "the gaze port is taken: $(cat "$E2E_TMP/err")"; fi
focus_window
xdotool key x
wait_until 10 has_frames "$DATA/test.mov" 10 || fail "gaze_curve: no frames recorded"
kill "$reader"
wait "$reader" 2>/dev/null || true
at_kill="$(frames_of "$DATA/test.mov")"
# A line and a frame of the movie every frame: 60 frames more are 60 writes
# into the pipe without a reader.
wait_until 30 has_frames "$DATA/test.mov" $((at_kill + 60)) ||
  fail "gaze_curve stopped recording once its console's reader was gone ($(frames_of "$DATA/test.mov") frames, $at_kill at the kill): $(cat "$E2E_TMP/err")"
xdotool key c
wait_until 10 movie_finished "$DATA/test.mov" || fail "gaze_curve: 'c' did not finish the movie"
frames="$(readers_agree "$DATA/test.mov" 1024 768)"
echo "gaze_curve with its console's reader gone: $frames frames ($at_kill at the kill)"
ends_normally "gaze_curve with its console's reader gone"

# 5. No display: freeglut's message names the program.
status=0
env -u DISPLAY "$PROGRAM" >/dev/null 2>"$E2E_TMP/nodisplay" || status=$?
((status != 0)) || fail "gaze_curve without a display ended with status 0"
grep -q "^freeglut (gaze_curve): failed to open display" "$E2E_TMP/nodisplay" ||
  fail "no display: $(cat "$E2E_TMP/nodisplay")"

echo "console streams ok"
