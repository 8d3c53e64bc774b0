#!/bin/bash
# The recorder's frames per second on one core: appendFrame, bare TurboJPEG,
# the ffmpeg command line's mjpeg encoder, and grab plus appendFrame.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1920x1200
"$SUITE_BUILD_DIR/bench/recorder/bench_recorder" --benchmark_min_time=0.5 \
  --benchmark_enable_random_interleaving=true "$@"
