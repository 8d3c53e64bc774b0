# Shared pieces of the end-to-end scripts: a private Xvfb, cleanup of what a
# script started, waiting for a program's window, screenshots.
# Usage: source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"; start_xvfb 1024x768

set -euo pipefail
: "${SUITE_SOURCE_DIR:?}"
E2E_PIDS=()
E2E_TMP="$(mktemp -d /tmp/suite-e2e.XXXXXX)"

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_xvfb WIDTHxHEIGHT: a display of its own, so that pointer and focus
# are not shared with tests running in parallel.
start_xvfb() {
  local size="$1" n
  for _ in $(seq 50); do
    n=$((1000 + RANDOM % 5000))
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    for _ in $(seq 100); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.05
    done
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
      return 0
    fi
  done
  fail "no Xvfb display could be started"
}

# start_program PATH [args...]: runs it in the background, output in
# $E2E_TMP/out and $E2E_TMP/err; sets PROGRAM_PID.
start_program() {
  "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  PROGRAM_PID=$!
  E2E_PIDS+=("$PROGRAM_PID")
}

# wait_for_window PID [NAME]: waits until the program has a mapped window
# (named after its executable unless NAME is given) and has drawn a few
# frames; sets WINDOW_ID.
wait_for_window() {
  local pid="$1"
  local given="${2:-}" name
  for _ in $(seq 200); do
    name="${given:-$(basename "$(readlink -f /proc/"$pid"/exe 2>/dev/null || echo unknown)")}"
    WINDOW_ID="$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1 || true)"
    if [[ -n "$WINDOW_ID" ]]; then
      sleep 0.5
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "program exited early: $(cat "$E2E_TMP/err")"
    sleep 0.05
  done
  fail "no window appeared"
}

# wait_for_exit PID SECONDS: true when the process ended in time.
wait_for_exit() {
  local pid="$1" seconds="$2"
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

# focus_window: move the pointer into the window and give it the keyboard
# (no window manager here).
focus_window() {
  xdotool mousemove --sync 5 5
  xdotool windowfocus --sync "$WINDOW_ID" 2>/dev/null || xdotool windowfocus "$WINDOW_ID"
}

screenshot() { import -window root "$1"; }

# pixel FILE X Y: prints "R G B" of one pixel of a picture file.
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d\n",$1,$2,$3}'
}

# mean_brightness FILE X Y W H: mean grey level (0..255) of a rectangle.
mean_brightness() {
  convert "$1" -crop "${4}x${5}+$2+$3" -colorspace Gray -format '%[fx:int(255*mean)]' info:
}

# close_alert_box WHAT: waits for the toolkit's "alert" box (WHAT says what
# should have raised it), closes it with Return and checks that the program
# goes on.
close_alert_box() {
  local what="$1" dialog=""
  for _ in $(seq 100); do
    dialog="$(xdotool search --onlyvisible --name '^alert$' 2>/dev/null | head -1 || true)"
    [[ -n "$dialog" ]] && break
    sleep 0.05
  done
  [[ -n "$dialog" ]] || fail "no alert box after $what"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
  xdotool key Return
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^alert$' >/dev/null 2>&1 || break
    sleep 0.05
  done
  xdotool search --onlyvisible --name '^alert$' >/dev/null 2>&1 && fail "the alert box did not close"
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended with the alert box"
}

# start_with_console PROGRAM: starts a session program whose standard input
# is then written through file descriptor 3, and waits for its window.
start_with_console() {
  local program="$1"
  mkfifo "$E2E_TMP/console"
  start_program bash -c "exec '$program' < '$E2E_TMP/console'"
  exec 3>"$E2E_TMP/console"
  wait_for_window "$PROGRAM_PID" "$(basename "$program")"
}

# answer_intake NOTES NAME ITEM: types the three intake answers and waits
# until the program says it starts.
answer_intake() {
  printf '%s\n%s\n%s\n' "$1" "$2" "$3" >&3
  for _ in $(seq 100); do
    grep -q "Starting" "$E2E_TMP/out" && break
    sleep 0.05
  done
  grep -q "Starting" "$E2E_TMP/out" || fail "the intake did not finish: $(cat "$E2E_TMP/out")"
}
