#!/bin/bash
# image_tracing: the cost of one pointer event while a full trace (3000
# points) is shown, with and without the picture's EPS drawing open, and
# what each event adds to the EPS file.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
echo "LP_NUM_THREADS=$LP_NUM_THREADS, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$SUITE_BUILD_DIR/bench/image_tracing/bench_image_tracing" --benchmark_counters_tabular=true
