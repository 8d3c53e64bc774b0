#!/bin/bash
# The three gaze programs under hostile datagrams on their port, each in
# turn: the datagram whose string padding once made the parser read far past
# it, 200000 datagrams built by their structure and mutated, and a flood of
# 65 KB bundles of empty messages. Each program keeps running and updating,
# its memory stays bounded, and valid gaze messages take effect afterwards.
#
# Where user namespaces are available the run gets a network of its own, so
# that the gaze port 12345 is free whatever else runs on this machine.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/gaze/gaze_lib.sh"
blast="$SUITE_SOURCE_DIR/tests/gaze/osc_blast.py"
structured="$work/structured.pickle"  # made once, sent to every program

rss() { awk '/^VmRSS/{print $2}' "/proc/$app_pid/status"; }
# Under AddressSanitizer freed memory is held back for up to 256 MB before it
# is reused, which would read as growth: keep that hold-back small here.
[[ -n "${ASAN_OPTIONS:-}" ]] && export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=8"

# The program has bound the gaze port: what is sent from now on reaches it.
wait_for_port() {
  bound_or_ended() { port_bound || ! alive; }
  # A loaded machine loads pictures and fonts slowly.
  wait_until 30 bound_or_ended || fail "$1 did not bind UDP port 12345 within 30 s"
  alive || fail "$1 ended before it listened"
}

start() {
  local exe="$source_dir/apps/$1/bin/$1"
  app_out="$work/$1.out"
  app_err="$work/$1.err"
  stdbuf -oL "$exe" >"$app_out" 2>"$app_err" &
  app_pid=$!
  E2E_PIDS+=("$app_pid")
  wait_for_port "$1"
  # The program learns where the pointer is from a move: particle_field
  # pours its points there.
  wait_until 30 window_named "$1" || fail "$1 showed no window"
  xdotool mousemove --sync 10 10 mousemove --sync 500 400
}

# takes_effect <program> <tag> <seconds>: a valid gaze message sent now
# changes what the program does within the time given. tag tells the
# message apart from the earlier ones.
takes_effect() {
  case "$1" in
    gaze_curve)
      gaze "$2" 333 0 3
      wait_for_line "^3 a: $2 b : " "$3" ;;
    zone_reveal)
      # Back to pointer mode afterwards, where every frame writes a line.
      zone_trigger "$2" "$3" && zone_trigger 0 "$3" ;;
    particle_field)
      # State 4 pours points from the pointer, where the points otherwise
      # flee: the spot around it lights up.
      gaze 0 0 0 0
      sleep 2.5  # the cloud of an earlier state 4 falls away
      screenshot "$work/before.png"
      local before now end=$((SECONDS + $3 + 1))
      before=$(count_pixels "$work/before.png" 80x80+460+360 'r>0.5')
      gaze 0 0 0 4
      while ((SECONDS < end)); do
        screenshot "$work/after.png"
        now=$(count_pixels "$work/after.png" 80x80+460+360 'r>0.5')
        if ((now > before + 300)); then
          gaze 0 0 0 0
          return 0
        fi
      done
      gaze 0 0 0 0
      return 1 ;;
  esac
}

# zone_trigger <trigger> <seconds>: zone_reveal drops a message that comes
# within 10 updates of the last one it used, as it should: the message is
# sent again until the program writes that it used it.
zone_trigger() {
  local seen end=$((SECONDS + $2))
  seen=$(wc -l <"$app_out")
  used_since() { grep -qx " a: $1" <(tail -n +$((seen + 1)) "$app_out"); }
  while ((SECONDS <= end)); do
    gaze 0 0 "$1" 0
    # Sent again if it has not been used within a few updates.
    wait_until 0.1 used_since "$1" && return 0
  done
  return 1
}

# updating <program>: frames keep coming (console lines, or for
# particle_field, which prints nothing, a screen that changes).
updating() {
  if [[ "$1" == particle_field ]]; then
    screenshot "$work/a.png"
    sleep 0.3  # the span over which the screen must change
    screenshot "$work/b.png"
    local changed
    changed=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
    ((${changed%%.*} > 100))
  else
    local start
    start=$(wc -l <"$app_out")
    lines_came() { (($(wc -l <"$app_out") - start >= 5)); }
    wait_until 1 lines_came
  fi
}

tag=700
for program in gaze_curve zone_reveal particle_field; do
  echo "== $program"
  # A display of its own: on an Xvfb that served programs before, a new
  # program now and then waits for ever in XOpenDisplay.
  start_xvfb
  xvfb_pid=$XVFB_PID
  start "$program"

  python3 "$blast" shifted 12345
  sleep 0.3  # the datagram read: a crash on it would have ended the program by now
  alive || fail "$program ended on the datagram with shifted string padding"
  takes_effect "$program" $((++tag)) 3 || fail "$program: a valid message after the shifted datagram took no effect"

  rss_start=$(rss)
  python3 "$blast" structured 12345 200000 13 40000 "$structured"
  alive || fail "$program ended under the structured fuzz"
  rss_end=$(rss)
  echo "memory $rss_start kB -> $rss_end kB over the fuzz"
  ((rss_end - rss_start < 50000)) || fail "$program grew from $rss_start kB to $rss_end kB"
  takes_effect "$program" $((++tag)) 3 || fail "$program: a valid message after the fuzz took no effect"

  python3 "$blast" bundles 12345 2000 4 &
  flood_pid=$!
  E2E_PIDS+=("$flood_pid")
  sleep 1.5  # the flood under way
  updating "$program" || fail "$program stopped updating under the bundle flood"
  rss_flood=$(rss)
  wait "$flood_pid" || fail "the flood sender failed"
  echo "memory $rss_end kB -> $rss_flood kB in the flood"
  ((rss_flood - rss_end < 100000)) || fail "$program grew from $rss_end kB to $rss_flood kB in the flood"
  takes_effect "$program" $((++tag)) 1 || fail "$program: a valid message after the flood took no effect within a second"

  kill -TERM "$app_pid"
  wait "$app_pid" || true
  grep -c 'malformed datagram' "$app_err" | grep -qx 1 || fail "$program: not one log line about malformed datagrams"
  grep -c 'oldest are dropped' "$app_err" | grep -qx 1 || fail "$program: not one log line about dropped messages"
  grep -E 'closed UDP port' "$app_err" || fail "$program: no tally of dropped datagrams at the end"
  kill "$xvfb_pid"
done
echo "PASS"
