#!/bin/bash
# Frame rates of pointer_rays and target_chase: in the test runner (with the
# toolkit's own cost per frame beside them) and as real programs under Xvfb.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1024x768
bin="$SUITE_BUILD_DIR/bench/core"
"$bin/bench_frames" --benchmark_min_time=2 --benchmark_counters_tabular=true
"$bin/bench_frames_target_chase" --benchmark_min_time=2 --benchmark_counters_tabular=true

for program in pointer_rays target_chase; do
  LD_PRELOAD="$bin/libswap_counter.so" \
    "$SUITE_SOURCE_DIR/apps/$program/bin/$program" >/dev/null 2>"$E2E_TMP/$program.err" &
  pid=$!
  E2E_PIDS+=($pid)
  sleep 1
  xdotool mousemove 400 300
  sleep 5
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$program in a real full-screen 1024x768 window: $(grep swap_counter "$E2E_TMP/$program.err" | sed 's/swap_counter: //')"
done
