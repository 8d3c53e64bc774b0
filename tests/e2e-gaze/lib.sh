# Shared steps of the gaze programs' end-to-end scripts: an own Xvfb on a
# free display, the real executable with its console captured, screenshots,
# and cleanup of everything started here.
set -euo pipefail

source_dir="${SUITE_SOURCE_DIR:?}"
work="$(mktemp -d)"
pids=()

cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid="${pids[$i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

fail() {
  echo "FAIL: $*" >&2
  if [[ -n "${app_out:-}" ]]; then
    echo "--- last console lines" >&2
    tail -n 5 "$app_out" >&2 || true
    echo "--- log" >&2
    tail -n 20 "$app_err" >&2 || true
  fi
  exit 1
}

# Xvfb picks a free display itself and tells which.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 200); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
  done
  [[ -s "$work/display" ]] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
}

# start_app <name>: the built program, console lines in $app_out, log in $app_err.
start_app() {
  local exe="$source_dir/apps/$1/bin/$1"
  [[ -x "$exe" ]] || fail "no executable $exe"
  app_out="$work/$1.out"
  app_err="$work/$1.err"
  : >"$app_out"
  stdbuf -oL "$exe" >"$app_out" 2>"$app_err" &
  app_pid=$!
  pids+=($app_pid)
  wait_for_lines 1 10 || fail "$1 wrote nothing"
}

# wait_for_lines <count> <seconds>
wait_for_lines() {
  local end=$((SECONDS + $2))
  while (($(wc -l <"$app_out") < $1)); do
    ((SECONDS < end)) || return 1
    alive || return 1
    sleep 0.02
  done
}

# wait_for_line <regex> <seconds>: waits for a console line matching.
wait_for_line() {
  local end=$((SECONDS + $2))
  until grep -qE "$1" "$app_out"; do
    ((SECONDS < end)) || return 1
    alive || return 1
    sleep 0.02
  done
}

alive() { kill -0 "$app_pid" 2>/dev/null; }

gaze() { oscsend 127.0.0.1 12345 /regard/position iiii "$@"; }

# screenshot <file.png>: the whole screen, which the full-screen window covers.
screenshot() { import -display "$DISPLAY" -window root "$1"; }

# pixel <file> <x> <y>: "r g b" of one pixel.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]\n" info:
}

# count_colour <file> <geometry> <fx test>: pixels of a region passing the test.
count_pixels() {
  convert "$1" -crop "$2" +repage -fx "$3 ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The program must hold the gaze port itself: otherwise another process on
# this machine has it, and what is sent next would reach that process.
require_port() {
  if grep -q "cannot listen on UDP port" "$app_err"; then
    echo "FAIL: UDP port 12345 is held by another process: $(ss -ulpn 2>/dev/null | grep ':12345 ')" >&2
    exit 1
  fi
}
