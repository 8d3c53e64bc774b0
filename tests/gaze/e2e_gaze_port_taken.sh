#!/bin/bash
# Two gaze programs at once: the second cannot have port 12345, says so in
# one clear line and runs on without gaze input; the first keeps it.
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
bash "$source_dir/tools/data/zone_reveal.sh" "$source_dir/apps/zone_reveal/bin/data"
start_xvfb
start_app gaze_curve
require_port
first_out=$app_out first_pid=$app_pid
wait_until 5 port_bound || fail "gaze_curve did not bind the gaze port"
start_app zone_reveal
second_err=$app_err

wait_for_lines 30 5 || fail "zone_reveal stopped drawing without the port"
expected="[error] ofxOscReceiver: cannot listen on UDP port 12345 (Address already in use); running on without OSC input"
grep -qxF "$expected" "$second_err" || fail "no port error line in: $(cat "$second_err")"

gaze 640 480 1 4
app_out=$first_out app_pid=$first_pid
wait_for_line '^4 a: 640 b : ' 3 || fail "gaze_curve lost the port"
echo "PASS"
