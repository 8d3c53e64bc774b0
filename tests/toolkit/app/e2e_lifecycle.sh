#!/bin/bash
# Escape, closing the window and SIGTERM all end a real program with a
# normal teardown: the app object is destroyed and main returns 0.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
probe="$1"
closer="$2"
churn="$3"
start_xvfb 640x480

expect_teardown() {
  local how="$1"
  wait_for_exit "$PROGRAM_PID" 10 || fail "$how: still running"
  local status=0
  wait "$PROGRAM_PID" || status=$?
  [[ $status == 0 ]] || fail "$how: exit status $status"
  grep -qx destroyed "$E2E_TMP/out" || fail "$how: app not destroyed: $(cat "$E2E_TMP/out")"
  grep -qx "main returns" "$E2E_TMP/out" || fail "$how: main did not return"
}

# Escape reaches the app's keyPressed first.
start_program "$probe"
wait_for_window "$PROGRAM_PID" lifecycle_probe
focus_window
xdotool key Escape
expect_teardown Escape
grep -qx "key 27" "$E2E_TMP/out" || fail "Escape not seen by keyPressed first"

start_program "$probe"
wait_for_window "$PROGRAM_PID" lifecycle_probe
"$closer" lifecycle_probe
expect_teardown "window closed"

start_program "$probe"
wait_for_window "$PROGRAM_PID" lifecycle_probe
kill -TERM "$PROGRAM_PID"
expect_teardown SIGTERM

# Started while other clients keep connecting and quitting, the program
# starts every time (the server drops some new connections then).
for _ in 1 2 3 4; do
  "$churn" &
  E2E_PIDS+=($!)
done
drawing_or_ended() {
  console_says '^drawing$' && return 0
  running "$PROGRAM_PID" || fail "start $run beside quitting clients: $(cat "$E2E_TMP/err")"
  return 1
}
for run in $(seq 12); do
  start_program "$probe"
  wait_until 10 drawing_or_ended || fail "start $run beside quitting clients: no frame"
  kill -TERM "$PROGRAM_PID"
  expect_teardown "SIGTERM beside quitting clients"
done

echo "lifecycle ok"
