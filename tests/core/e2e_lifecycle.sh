#!/bin/bash
# Escape, closing the window and SIGTERM all end a real program with a
# normal teardown: the app object is destroyed and main returns 0.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
probe="$1"
closer="$2"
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
wait_for_window "$PROGRAM_PID"
focus_window
xdotool key Escape
expect_teardown Escape
grep -qx "key 27" "$E2E_TMP/out" || fail "Escape not seen by keyPressed first"

start_program "$probe"
wait_for_window "$PROGRAM_PID"
"$closer" lifecycle_probe
expect_teardown "window closed"

start_program "$probe"
wait_for_window "$PROGRAM_PID"
kill -TERM "$PROGRAM_PID"
expect_teardown SIGTERM

echo "lifecycle ok"
