#!/bin/bash
# Held keys under X's auto-repeat: one keyPressed and one keyReleased per
# press however long the key is held, even when the program lags behind its
# input; quick taps each counted, however fast they come; each release after
# its own press, matched by the physical key whatever modifier changed in
# between; a key released while the window lost the keyboard is not taken for
# held when it is pressed again.
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
probe="$1"
start_xvfb 640x480
start_program "$probe"
wait_for_window "$PROGRAM_PID" "$(basename "$probe")"
focus_window

# The probe's output from the start of the current case on.
mark() { seen="$(wc -l <"$E2E_TMP/out")"; }
since_mark() { tail -n +$((seen + 1)) "$E2E_TMP/out"; }
# wait_for_line LINE COUNT: until the case has printed LINE COUNT times.
printed() { (($(since_mark | grep -cx "$1") >= $2)); }
wait_for_line() { wait_until 5 printed "$1" "$2"; }

# key name, code as the program gets it
while read -r name code; do
  mark
  xdotool keydown "$name"
  sleep 3  # held long enough for X to repeat it many times
  xdotool keyup "$name"
  wait_for_line "release $code" 1 || fail "$name: no release seen: $(since_mark)"
  sleep 1  # any repeat still queued would show by now
  events="$(since_mark | sort | uniq -c | awk '{$1=$1; print}' | paste -sd, -)"
  [[ "$events" == "1 press $code,1 release $code" ]] || fail "$name held 3 s gave: $events"
done <<'KEYS'
z 122
Return 13
Left 356
KEYS

# Shift let go before the key: the repeats of '0' belong to the ')' press
# (shift's own press and release, code 368, aside). Another key pressed
# while one is held is a press of its own.
check_events() {  # WHAT EXPECTED
  wait_for_line "${2##*,1 }" 1 || true
  sleep 1  # any repeat still queued would show by now
  local events
  events="$(since_mark | grep -v " 368$" | sort | uniq -c | awk '{$1=$1; print}' | paste -sd, -)"
  [[ "$events" == "$2" ]] || fail "$1 gave: $events"
}
mark
# Each held for a time in which X repeats it.
xdotool keydown shift keydown 0
sleep 1.5  # both held long enough for X to repeat '0'
xdotool keyup shift
sleep 1.5  # '0' held alone long enough for X to repeat it
xdotool keyup 0
check_events "shift+0 held, shift let go first" "1 press 41,1 release 41"
mark
# a held for a time in which X repeats it, before and after b.
xdotool keydown a
sleep 1  # held long enough for X to repeat it
xdotool key b
sleep 1  # held again long enough for X to repeat it
xdotool keyup a
check_events "b tapped while a is held" "1 press 97,1 press 98,1 release 97,1 release 98"

# Quick taps while the probe is busy with a frame: every press and release
# is its own, in order. Each case: what, the key's code, xdotool's commands.
# A double tap is two taps of 40 ms down and 40 ms up.
double_taps=()
for _ in $(seq 10); do
  double_taps+=(keydown y sleep 0.04 keyup y sleep 0.04 keydown y sleep 0.04 keyup y sleep 0.3)
done
# expect_taps WHAT CODE TAPS: the case since the mark gave TAPS presses of
# CODE, each followed by its release.
expect_taps() {
  wait_for_line "release $2" "$3" || true
  sleep 0.5  # any further event would show by now
  local events expected
  events="$(since_mark | grep -v " 368$" | paste -sd, -)"
  expected="$(for _ in $(seq "$3"); do echo "press $2"; echo "release $2"; done | paste -sd, -)"
  [[ "$events" == "$expected" ]] ||
    fail "$1 gave $(since_mark | grep -c "press $2") presses: $events"
}
mark
xdotool key --delay 2 $(printf 'x %.0s' $(seq 50))
expect_taps "50 taps of x 2 ms apart" 120 50
mark
xdotool "${double_taps[@]}"
expect_taps "10 double taps of y" 121 20
mark
xdotool key --delay 100 $(printf 'Return %.0s' $(seq 20))
expect_taps "20 taps of Return at 50/50 ms" 13 20

# A key pressed under shift and released without it, with another key going
# down and up across: each release after its own press, in the order the
# keys went up. Shift+0 is ')' (41), '=' is 61.
while read -r first second expected; do
  mark
  xdotool keydown shift keydown 0 keyup shift keydown equal keyup "$first" keyup "$second"
  wait_for_line "release 61" 1 && wait_for_line "release 41" 1 || true
  sleep 0.5  # any further event would show by now
  events="$(since_mark | grep -v " 368$" | paste -sd, -)"
  [[ "$events" == "$expected" ]] || fail "shift+0, shift up, = down, $first up, $second up gave: $events"
done <<'CASES'
0 equal press 41,press 61,release 41,release 61
equal 0 press 41,press 61,release 61,release 41
CASES

# Released while the keyboard was elsewhere: the next press still counts.
# focus_on WINDOW: gives it the keyboard and waits until the server says so.
focused() {
  xdotool windowfocus "$1" 2>/dev/null || true
  [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]
}
focus_on() { wait_until 5 focused "$1" || fail "could not focus window $1"; }
mark
xdotool keydown x
wait_for_line "press 120" 1 || fail "x not seen"
# The keyboard to the bare screen beside the window.
xdotool mousemove --sync 600 400
focus_on "$(printf %d "$(xwininfo -root | awk '/Window id:/ {print $4}')")"
xdotool keyup x
sleep 0.5  # a release that reached the window would show by now
since_mark | grep -q "release" && fail "the release reached the window: $(since_mark)"
xdotool mousemove --sync 5 5
focus_on "$WINDOW_ID"
xdotool key x
wait_for_line "press 120" 2 || fail "x pressed again was dropped: $(since_mark)"
wait_for_line "release 120" 1 || fail "no release of the second x"

xdotool key Escape
wait_for_exit "$PROGRAM_PID" 10 || fail "Escape did not end the probe"
echo "keys ok"
