#!/bin/bash
# gaze_curve, zone_reveal and particle_field under a flood of 65 KB bundles
# of empty messages (2000 a second for 10 s) and a long structure-aware
# fuzz of their gaze port (OSC_FUZZ_COUNT datagrams, default 1000000), one
# program after another. Targets: at least 5 updates a second throughout
# the flood, memory growth under 100 MB, back to normal within a second.
#
# Where user namespaces are available the run gets a network of its own, so
# that the gaze port 12345 is free whatever else runs on this machine.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
for program in gaze_curve zone_reveal particle_field; do
  # A display of its own: on an Xvfb that served programs before, a new
  # program now and then waits for ever in XOpenDisplay.
  start_xvfb 1024x768
  python3 "$SUITE_SOURCE_DIR/bench/osc/gaze_flood.py" "$program" \
    "$SUITE_SOURCE_DIR/apps/$program/bin/$program" "$SUITE_BUILD_DIR/bench/osc/libframe_times.so" \
    "$E2E_TMP" "${OSC_FUZZ_COUNT:-1000000}"
  kill "${E2E_PIDS[-1]}"
done
