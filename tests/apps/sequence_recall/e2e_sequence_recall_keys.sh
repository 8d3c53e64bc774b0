#!/bin/bash
# Quick taps in the real sequence_recall, recording or not: 20 taps of 'd' of
# 50 ms down and 50 ms up print 20 reports, in five runs in a row, and still
# do when the program stalls in the middle of them.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
start_xvfb 1440x1024
copy_program sequence_recall
taps() {  # taps N: xdotool's commands for N taps of 'd'
  for _ in $(seq "$1"); do echo keydown d sleep 0.05 keyup d sleep 0.05; done
}
reports() { grep -ac 'nbNotesJ' "$E2E_TMP/out" || true; }
all_reported() { (($(reports) >= 20)); }
# expect_twenty_and_end WHAT: 20 reports and no more, then Escape ends the
# program.
expect_twenty_and_end() {
  wait_until 10 all_reported || true
  sleep 0.5  # a further report would show by now
  echo "$1: $(reports) reports of 20 taps"
  [[ "$(reports)" == 20 ]] || fail "$1: $(reports) reports of 20 taps of 'd'"
  xdotool key Escape
  wait_for_exit "$PROGRAM_PID" 10 || fail "$1: Escape did not end the program"
}

for run in 1 2 3 4 5; do
  rm -f "$DATA/test.mov"
  # Line by line into the console file, so that it can be followed.
  start_program stdbuf -oL "$PROGRAM"
  wait_for_window "$PROGRAM_PID" sequence_recall
  focus_window  # the pointer in the corner, off the board
  recording=$((run % 2 == 0))
  if ((recording)); then
    xdotool key x
    wait_until 10 has_frames "$DATA/test.mov" 1 || fail "run $run: the recording did not start"
  fi
  xdotool $(taps 20)
  expect_twenty_and_end "run $run (recording: $recording)"
done
# Stopped (as by a long load or a slow disk) after 10 taps and going on while
# the 20th is down: the taps that waited meanwhile are handled at once.
start_program stdbuf -oL "$PROGRAM"
wait_for_window "$PROGRAM_PID" sequence_recall
focus_window
xdotool $(taps 10)
kill -STOP "$PROGRAM_PID"
xdotool $(taps 9) keydown d
kill -CONT "$PROGRAM_PID"
xdotool sleep 0.3 keyup d
expect_twenty_and_end stalled
echo "sequence_recall keys ok"
