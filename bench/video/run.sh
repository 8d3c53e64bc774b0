#!/bin/bash
# Video playback costs per frame (decoding, upload, the program-side frame
# work) on the sample movies, under a display of its own.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
"$SUITE_BUILD_DIR/bench/video/bench_video_player" --benchmark_counters_tabular=true
