#!/bin/bash
# gaze_curve with its frame loop stalled (its X server stopped, as a modal
# box or a frozen display would) while 4300 datagrams of 65504 bytes arrive,
# each one message of 65498 'T' arguments: the messages held wait bounded
# in bytes (16 MiB), so resident memory grows by no more than that and
# 64 MiB; the program goes on when its display does, and a valid gaze
# message then takes effect.
#
# Where user namespaces are available the run gets a network of its own, so
# that the gaze port 12345 is free whatever else runs on this machine.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
blast="$SUITE_SOURCE_DIR/tests/gaze/osc_blast.py"
# Under AddressSanitizer freed memory is held back for up to 256 MB before it
# is reused, which would read as growth: keep that hold-back small here.
[[ -n "${ASAN_OPTIONS:-}" ]] && export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=8"

status_kb() { awk -v field="$1:" '$1 == field {print $2}' "/proc/$app_pid/status"; }
bound_kb=$((16 * 1024))
margin_kb=$((64 * 1024))

start_xvfb
xvfb_pid=$XVFB_PID
# A stopped server ignores the cleanup's TERM: go on first, whatever ends the script.
trap 'kill -CONT "$xvfb_pid" 2>/dev/null; e2e_cleanup' EXIT
start_app gaze_curve
require_port
wait_until 30 port_bound || fail "gaze_curve did not bind UDP port 12345"
wait_for_lines 60 30 || fail "gaze_curve did not get going"

# Stopped display: the frame loop blocks on it within a few frames, and the
# console lines stop.
kill -STOP "$xvfb_pid"
lines=-1
still() {
  local now
  now=$(wc -l <"$app_out")
  ((now == lines)) && return 0
  lines=$now
  sleep 0.5  # no line within this span: the loop waits on the display
  return 1
}
wait_until 30 still || fail "gaze_curve kept updating with its display stopped"
rss_before=$(status_kb VmRSS)

python3 "$blast" wide 12345 4300 1000
alive || fail "gaze_curve ended in the flood"
peak=$(status_kb VmHWM)
kill -CONT "$xvfb_pid"
echo "memory: $rss_before kB before the flood, at most $peak kB in it (bound $bound_kb kB + $margin_kb kB)"
((peak - rss_before <= bound_kb + margin_kb)) ||
  fail "gaze_curve grew from $rss_before kB to $peak kB with its loop stalled"

# The loop goes on, and takes every message waiting in its next updates.
wait_for_lines $((lines + 30)) 30 || fail "gaze_curve did not go on after its display did"
gaze 4301 333 0 3
wait_for_line '^3 a: 4301 b : ' 10 || fail "a valid gaze message after the flood took no effect"

kill -TERM "$app_pid"
wait "$app_pid" || true
grep -c 'oldest are dropped' "$app_err" | grep -qx 1 || fail "not one log line about dropped messages"
# The flood passed the bound: the oldest went, and were counted.
grep -E 'closed UDP port 12345; .* and [1-9][0-9]* messages when more than' "$app_err" ||
  fail "no count of the dropped messages at the end"
echo "PASS"
