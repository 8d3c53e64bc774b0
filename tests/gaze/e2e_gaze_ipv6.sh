#!/bin/bash
# The gaze port is bound on IPv6 too: a gaze message sent to [::1]:12345
# takes effect in gaze_curve, as one sent to 127.0.0.1 does.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
blast="$SUITE_SOURCE_DIR/tests/gaze/osc_blast.py"

start_xvfb
start_app gaze_curve
require_port
wait_until 30 port_bound || fail "gaze_curve did not bind UDP port 12345"
python3 "$blast" gaze ::1 12345 611 333 0 3
wait_for_line '^3 a: 611 b : ' 10 || fail "a gaze message to [::1]:12345 took no effect"
gaze 612 333 0 3
wait_for_line '^3 a: 612 b : ' 10 || fail "a gaze message to 127.0.0.1:12345 took no effect"
grep -q 'not this machine' "$app_err" && fail "a sender on this machine was dropped: $(cat "$app_err")"
echo "PASS"
