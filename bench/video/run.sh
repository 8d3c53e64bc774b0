#!/bin/bash
# Video playback costs per frame (decoding, upload, the program-side frame
# work) on the sample movies, then video_viewing's frame rate in the test
# runner and as the real program in a window under Xvfb, while playing and
# while recording the 1024 x 607 area.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1280x1024
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
echo "LP_NUM_THREADS=$LP_NUM_THREADS, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$SUITE_BUILD_DIR/bench/video/bench_video_player" --benchmark_counters_tabular=true
"$SUITE_BUILD_DIR/bench/video/bench_video_viewing" --benchmark_counters_tabular=true
# Memory of three players with 4K sources, loaded and played in turn.
"$SUITE_BUILD_DIR/bench/video/bench_video_memory"

data="$SUITE_SOURCE_DIR/apps/video_viewing/bin/data"
program="$SUITE_SOURCE_DIR/apps/video_viewing/bin/video_viewing"
name="bench$$"
trap 'rm -rf "$data/records/$name"; e2e_cleanup' EXIT

# run_session SECONDS KEYS...: one real session on video 1; the keys are
# pressed right after the intake, then the program runs SECONDS and ends.
run_session() {
  local seconds="$1"
  shift
  mkfifo "$E2E_TMP/console"
  LD_PRELOAD="$SUITE_BUILD_DIR/bench/core/libswap_counter.so" \
    start_program bash -c "exec '$program' < '$E2E_TMP/console'"
  exec 3>"$E2E_TMP/console"
  wait_for_window "$PROGRAM_PID" video_viewing
  printf 'bench\n%s\n1\n' "$name" >&3
  sleep 0.5
  focus_window
  local key
  for key in "$@"; do xdotool key "$key"; done
  sleep "$seconds"
  xdotool key BackSpace Escape
  wait_for_exit "$PROGRAM_PID" 10 || kill "$PROGRAM_PID"
  exec 3>&-
  rm -f "$E2E_TMP/console"
}

# llvmpipe with 4 drawing threads (the tests' setting) and with 8.
for threads in 4 8; do
  export LP_NUM_THREADS=$threads
  # Recording: the movie gets one frame per program frame, so its frame
  # count over the time it was open is the frame rate while recording.
  run_session 5 Return
  frames="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$data/records/$name/${name}_savedmovie-1.mov")"
  echo "video_viewing real window, LP_NUM_THREADS=$threads, playing and recording 1024x607 at" \
    "quality 512: $(awk -v n="$frames" 'BEGIN { printf "%.1f", n / 5 }') frames per second in the movie," \
    "$(grep swap_counter "$E2E_TMP/err" | sed 's/swap_counter: //')"
  # Playing with the movie closed (the area is still grabbed every frame).
  run_session 5 Return BackSpace
  echo "video_viewing real window, LP_NUM_THREADS=$threads, playing, movie closed:" \
    "$(grep swap_counter "$E2E_TMP/err" | sed 's/swap_counter: //')"
done
