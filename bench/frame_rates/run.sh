#!/bin/bash
# Every program's frame rate in a real window under Xvfb at 1920 x 1200
# (full-screen programs fill it; video_viewing also at its own window size),
# idle and recording with the pointer moving, at 8 and 4 llvmpipe threads,
# against the rate the program asks for. Beside each figure is the
# renderer's floor for that frame: the frame rate that the time spent inside
# the buffer swap (where llvmpipe draws the frame's pixels), the window
# read-backs, the calls that wait for drawing under way (clears, framebuffer
# copies and switches, texture bindings and uploads), the draw calls (where it shades
# the vertices) and the other GL calls (where Mesa gathers vertices and, at a
# change of state, draws them; the per-vertex calls timed by sample) alone
# would allow. A program short of its rate whose figure is within 10% of
# that floor is held by the renderer, not by our code. For particle_field,
# whose 100,000 glVertex2f a frame are timed only by sample, a bare program
# making the same calls gives a figure beside it ("bare fps").
# Before the table, bare frames (a clear, or gaze_curve's full-window copy
# in its place; the read-back) give the least any full-window frame costs at the moment.
#
#   bench/run frame_rates
#   FRAME_RATE_PROGRAMS="gaze_curve zone_reveal" FRAME_RATE_THREADS=8 bench/run frame_rates
#   FRAME_RATE_SECONDS=10 (measured per run, default 5)
#
# The gaze programs bind UDP port 12345: where user namespaces are available
# the run gets a network of its own, so that the port is free.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

all="image_tracing gaze_curve zone_reveal video_viewing image_reveal foveal_mosaic pointer_rays
     sequence_recall dwell_letters target_chase particle_field drone_bands"
read -ra programs <<<"${FRAME_RATE_PROGRAMS:-$(echo $all)}"
read -ra thread_counts <<<"${FRAME_RATE_THREADS:-8 4}"
seconds="${FRAME_RATE_SECONDS:-5}"
settle=1  # seconds after the keys before measuring
clock="$SUITE_BUILD_DIR/bench/frame_rates/libframe_clock.so"
[[ -f "$clock" ]] || fail "no $clock (Google Benchmark missing?)"
screen_w=1920 screen_h=1200
session_names=()
trap 'for n in "${session_names[@]}"; do
        rm -rf "$SUITE_SOURCE_DIR/apps/image_tracing/bin/data/screens/$n" \
               "$SUITE_SOURCE_DIR/apps/video_viewing/bin/data/records/$n"; done
      e2e_cleanup' EXIT

# The frame rate each program asks for (0: as fast as it runs).
asked_rate() {
  case "$1" in
    image_tracing | gaze_curve | zone_reveal | video_viewing) echo 120 ;;
    foveal_mosaic | sequence_recall) echo 90 ;;
    pointer_rays | dwell_letters | particle_field | drone_bands) echo 60 ;;
    *) echo 0 ;;
  esac
}

# move_pointer SECONDS CX CY R: one xdotool moving the pointer round a
# circle about 100 times a second, in the background.
move_pointer() {
  local args
  mapfile -t args < <(awk -v s="$1" -v cx="$2" -v cy="$3" -v r="$4" 'BEGIN {
    for (i = 0; i < s * 100; i++)
      printf "mousemove\n%d\n%d\nsleep\n0.01\n", cx + r * cos(i / 8), cy + r * sin(i / 8)
  }')
  xdotool "${args[@]}" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
}

# measure PROGRAM WINDOW MODE THREADS: one run; prints one row of the table.
# WINDOW is "full" (the program full screen on the 1920 x 1200 display) or
# "own" (its own window size); MODE is "idle" or "recording".
measure() {
  local program="$1" window="$2" mode="$3" threads="$4" name
  start_xvfb "${screen_w}x${screen_h}"
  copy_program "$program"
  local out="$E2E_TMP/clock.$program.$window.$mode.$threads" go="$E2E_TMP/go.$BASHPID"
  rm -f "$out" "$go"
  export LP_NUM_THREADS="$threads" FRAME_CLOCK_OUT="$out" FRAME_CLOCK_GO="$go"
  export FRAME_CLOCK_SKIP="$settle" FRAME_CLOCK_SECONDS="$seconds"
  case "$program" in
    image_tracing | video_viewing)
      name="fr$$x${#session_names[@]}"
      session_names+=("$name")
      LD_PRELOAD="$clock" start_with_console "$PROGRAM"
      # Picture set 4 (five pictures); video 1.
      answer_intake bench "$name" "$([[ $program == image_tracing ]] && echo 4 || echo 1)"
      ;;
    *)
      LD_PRELOAD="$clock" start_program "$PROGRAM"
      wait_for_window "$PROGRAM_PID" "$program"
      ;;
  esac
  unset LD_PRELOAD
  focus_window
  local w="$screen_w" h="$screen_h"
  # A full-screen program reaches the screen's size a few frames after its
  # window shows (after the intake for the programs that ask questions):
  # 'x' before that would open a movie of the smaller size, and every
  # frame would be scaled to it.
  window_is() { xdotool getwindowgeometry "$WINDOW_ID" 2>/dev/null | grep -q "Geometry: $1\$"; }
  [[ $program == video_viewing ]] || wait_until 10 window_is "${w}x${h}" ||
    echo "$program: the window did not reach ${w}x${h}" >&2
  if [[ $program == video_viewing ]]; then
    if [[ $window == full ]]; then xdotool key space; else w=1024 h=768; fi
    # Return plays video 1 and records its area into its movie; Backspace
    # finishes the movie (the area is still grabbed every frame).
    xdotool key Return
    [[ $mode == recording ]] || xdotool key BackSpace
  else
    [[ $program != image_tracing ]] || xdotool key Return  # the pictures, tracing on
    [[ $mode != recording ]] || xdotool key x
  fi
  [[ $mode != recording ]] || move_pointer $((seconds + settle + 5)) $((w / 2)) $((h / 2)) $((h / 3))
  touch "$go"
  local figures=""
  if wait_until $((seconds + settle + 60)) test -s "$out"; then
    figures="$(cat "$out")"
  else
    # One program that does not get going does not end the whole table.
    figures="missing $(tail -1 "$E2E_TMP/err" | tr -d '|')"
  fi
  # Everything this run started ends here, by its own process id.
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    [[ $pid == "$XVFB_PID" ]] || kill -TERM "$pid" 2>/dev/null || true
  done
  wait_for_exit "$PROGRAM_PID" 20 || kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  # The same GL calls in a bare program, on the same display, beside the
  # figure that times particle_field's glVertex2f by sample.
  local bare="-"
  if [[ $program == particle_field ]]; then
    bare="$(LP_NUM_THREADS="$threads" "$SUITE_BUILD_DIR/bench/frame_rates/bare_frames" points 100000 \
      "$seconds" "$([[ $mode == recording ]] && echo read)" | awk '$1 == "fps" { print $2 }')"
  fi
  kill "$XVFB_PID" 2>/dev/null || true
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  E2E_PIDS=()
  exec 3>&-
  rm -rf "$E2E_TMP/console" "$(dirname "$PROGRAM")"
  row "$program" "$window" "$mode" "$threads" "$w" "$h" "$figures" "${bare:--}"
}

# row ...: the table line of one run.
row() {
  local asked
  asked="$(asked_rate "$1")"
  awk -v p="$1" -v win="$2" -v mode="$3" -v t="$4" -v size="$5x$6" -v asked="$asked" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" -v line="$7" -v bare="$8" 'BEGIN {
    shown_asked = asked > 0 ? asked : "-"
    if (line ~ /^missing/) {
      printf "| %s | %s | %s | %s | %s | no figures in time: %s |\n", p, size, t, mode,
        shown_asked, substr(line, 9)
      exit
    }
    n = split(line, f, " ")
    for (i = 1; i < n; i += 2) v[f[i]] = f[i + 1]
    fps = v["fps"]; frame = fps > 0 ? 1000 / fps : 0
    renderer = v["swap_ms"] + v["readback_ms"] + v["waits_ms"] + v["draw_ms"] + v["calls_ms"]
    floor_fps = renderer > 0 ? 1000 / renderer : 0
    rest = frame - renderer - v["cpu_ms"]
    if (asked > 0 && fps >= 0.95 * asked) verdict = "at its rate"
    else if (floor_fps > 0 && fps >= 0.9 * floor_fps) verdict = "renderer (floor within 10%)"
    else if (bare > 0 && fps >= 0.9 * bare) verdict = "renderer (bare program within 10%)"
    else if (asked > 0) verdict = "OURS: short of rate and of floor"
    else verdict = "as fast as it runs"
    share = asked > 0 ? sprintf("%.0f%%", 100 * fps / asked) : "-"
    printf "| %s | %s | %s | %s | %s | %.1f | %s | %.1f | %s | %.2f = %.2f + %.2f + %.2f + %.2f + %.2f | %.2f | %.2f | %s | %s |\n",
      p, size, t, mode, shown_asked, fps, share, floor_fps, bare, renderer, v["swap_ms"], v["readback_ms"],
      v["waits_ms"], v["draw_ms"], v["calls_ms"], v["cpu_ms"], rest, load, verdict
  }'
}

echo "load at start: $(uptime)"
# The bare frames first: the least a full-window frame costs the renderer.
for threads in "${thread_counts[@]}"; do
  start_xvfb "${screen_w}x${screen_h}"
  echo "LP_NUM_THREADS=$threads, load $(cut -d' ' -f1 /proc/loadavg):"
  LP_NUM_THREADS="$threads" "$SUITE_BUILD_DIR/bench/frame_rates/bare_frames" 3
  kill "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  E2E_PIDS=()
done
echo
echo "Per frame, in ms: renderer = swap + read-back + waits for drawing under way (clears, framebuffer"
echo "copies and switches, texture bindings and uploads) + draw calls + other GL calls (changes of state, where"
echo "Mesa draws the vertices gathered since; glVertex, glColor and their kind timed one in 16 at random);"
echo "our CPU = the drawing"
echo "thread's own CPU time besides; rest = neither (the limiter's sleep, waits for the recorder's worker, the machine's load)."
echo "bare fps: the same GL calls in a bare program on the same display (particle_field: 100,000"
echo "points, one glVertex2f each; with the read-back when recording), beside the sampled figure."
echo "| program | window | threads | mode | asked | fps | of asked | renderer floor fps | bare fps | renderer ms | our CPU ms | rest ms | load | held by |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for threads in "${thread_counts[@]}"; do
  for program in "${programs[@]}"; do
    windows=(full)
    [[ $program != video_viewing ]] || windows=(own full)
    for window in "${windows[@]}"; do
      for mode in idle recording; do
        measure "$program" "$window" "$mode" "$threads"
      done
    done
  done
done
echo "load at end: $(uptime)"
