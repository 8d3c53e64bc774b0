#!/bin/bash
# One recorder writes a movie at a time: two target_chase started from one
# folder both press 'x' for data/test.mov. The second prints
# "CreateMovieFile failed -47" and "got to bail somehows " and records
# nothing; the first records on, and its movie, closed with 'c', decodes
# every frame it lists.
# Usage: e2e_one_writer.sh TARGET_CHASE_EXECUTABLE
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$SUITE_SOURCE_DIR/tests/recorder/recording_lib.sh"
copy_program "$(basename "$1")"
movie="$DATA/test.mov"

start_xvfb 1024x768
start_program "$PROGRAM"
first="$PROGRAM_PID"
wait_for_window "$first"
first_window="$WINDOW_ID"
focus_window
xdotool key x
wait_until 10 has_frames "$movie" 10 || fail "the first program recorded no frames"

# The second copy, from the same folder, its console apart.
"$PROGRAM" >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" &
second=$!
E2E_PIDS+=("$second")
second_window_up() {
  running "$second" || fail "the second program exited: $(cat "$E2E_TMP/second.err")"
  WINDOW_ID="$(xdotool search --onlyvisible --name "^target_chase\$" 2>/dev/null |
    grep -vx "$first_window" | head -1 || true)"
  [[ -n "$WINDOW_ID" ]]
}
wait_until 10 second_window_up || fail "the second program showed no window"
sleep 0.5  # its first frames
xdotool windowfocus --sync "$WINDOW_ID" 2>/dev/null || xdotool windowfocus "$WINDOW_ID"
frames_before="$(probe "$movie" nb_frames)"
xdotool key x
wait_until 10 console_says "^got to bail somehows $" "$E2E_TMP/second.out" ||
  fail "the second program did not fail at the opening: $(cat "$E2E_TMP/second.out")"
expected=$'CreateMovieFile failed -47\ngot to bail somehows '
[[ "$(cat "$E2E_TMP/second.out")" == "$expected" ]] ||
  fail "the second program's console: $(cat "$E2E_TMP/second.out")"
xdotool key Escape
wait_for_exit "$second" 10 || fail "the second program did not quit"

# The first one records on into its movie.
wait_until 10 has_frames "$movie" $((frames_before + 20)) ||
  fail "the first movie stopped growing: $(probe "$movie" nb_frames) frames"
WINDOW_ID="$first_window"
focus_window
xdotool key c
wait_until 10 movie_finished "$movie" || fail "'c' did not close the first movie"
xdotool key Escape
wait_for_exit "$first" 10 || fail "the first program did not quit"
[[ ! -s "$E2E_TMP/out" ]] || fail "the first program's console: $(cat "$E2E_TMP/out")"

listed="$(readers_agree "$movie" 1024 768)"
errors="$(ffmpeg -v error -i "$movie" -f null - 2>&1 | head -5)"
[[ -z "$errors" ]] || fail "ffmpeg decodes the first movie with errors: $errors"
decoded="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of default=nw=1:nk=1 "$movie")"
((decoded == listed)) || fail "the first movie lists $listed frames, $decoded decode"
echo "second program refused at the opening; the first movie: $listed frames listed, all decoded"
