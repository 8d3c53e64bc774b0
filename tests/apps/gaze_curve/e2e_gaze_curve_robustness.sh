#!/bin/bash
# gaze_curve under hostile and heavy input on its port: 100000 random and
# mutated datagrams, then a flood of 20000 valid messages a second for 10 s.
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
start_xvfb
# Under AddressSanitizer freed memory waits in a quarantine (256 MiB by
# default) before it is reused, which the memory check below would count
# as held: a small one keeps that check meaningful there.
[[ -z "${ASAN_OPTIONS:-}" ]] || export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=16"
start_app gaze_curve
require_port
blast="$SUITE_SOURCE_DIR/tests/gaze/osc_blast.py"

python3 "$blast" fuzz 12345 100000 7
wait_until 5 grep -q 'malformed datagram' "$app_err" || true
alive || fail "gaze_curve ended under malformed datagrams"
malformed=$(grep -c 'malformed datagram' "$app_err" || true)
((malformed == 1)) || fail "$malformed log lines about malformed datagrams, expected one"

# Valid messages still take effect.
gaze 777 333 0 3
wait_for_line '^3 a: 777 b : ' 3 || fail "a valid message after the garbage was not taken"

# The rate without a flood, on this machine as loaded as it is now: the
# flood may cost frames, not stall the loop.
lines_start=$(wc -l <"$app_out")
sleep 3  # the span over which the rate without a flood is measured
calm=$((($(wc -l <"$app_out") - lines_start) / 3))

# The flood: every update drains the queue, so the last message sent shows
# in the very next updates, memory stays flat and frames keep coming.
python3 "$blast" flood 12345 20000 10 0 >"$work/flood.out" &
flood_pid=$!
E2E_PIDS+=("$flood_pid")
sleep 2  # the flood under way
rss_start=$(awk '/^VmRSS/{print $2}' "/proc/$app_pid/status")
lines_start=$(wc -l <"$app_out")
sleep 7  # the span over which rate and memory are measured
rss_end=$(awk '/^VmRSS/{print $2}' "/proc/$app_pid/status")
lines_end=$(wc -l <"$app_out")
wait "$flood_pid" || fail "the flood sender failed"
cat "$work/flood.out"
wait_for_line '^0 a: 99999 b : ' 1 || fail "the flood's last message was not taken within a second of its sending"
alive || fail "gaze_curve ended under the flood"

rate=$(((lines_end - lines_start) / 7))
echo "updates a second: $calm before the flood, $rate during it; memory $rss_start kB -> $rss_end kB"
# At least 30 a second, or half the rate before the flood where the machine
# itself gives the program fewer than 60.
floor=$((calm / 2 < 30 ? calm / 2 : 30))
((rate >= floor && rate > 0)) || fail "only $rate updates a second during the flood ($calm before it)"
((rss_end - rss_start < 20000)) || fail "memory grew from $rss_start kB to $rss_end kB during the flood"
# Lines during the flood follow the sender's count (the newest message wins).
tail -n 200 "$app_out" | grep -qE '^0 a: [0-9]+ b : [0-9]+$' || fail "no gaze lines during the flood"

screenshot "$work/screen.png"
grid=$(count_pixels "$work/screen.png" 200x200+100+100 'r>0.85&&r<0.98')
((grid > 300)) || fail "grid paper not drawn after the flood ($grid grid pixels)"
# On the way out, the receiver tells how many datagrams it dropped.
kill -TERM "$app_pid"
wait "$app_pid" || true
tally=$(grep -oE 'dropped 0 datagrams from other senders and [0-9]+ malformed ones' "$app_err" || true)
[[ -n "$tally" ]] || fail "no tally of dropped datagrams at the end"
dropped=$(grep -oE '[0-9]+ malformed' <<<"$tally" | cut -d' ' -f1)
echo "$tally"
# Most of the 100000 are malformed; some mutations still parse.
((dropped > 60000 && dropped < 100000)) || fail "$dropped malformed datagrams counted"
echo "PASS"
