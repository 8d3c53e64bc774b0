# The one library of the end-to-end scripts: a private Xvfb, cleanup of what
# a script started, copies of the built programs, waiting on a state instead
# of for a time, windows, screenshots and pixels. Per-area helpers (OSC,
# wave output, movie readers) live beside their scripts and source this.
# Usage: source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"; start_xvfb 1024x768

set -euo pipefail
: "${SUITE_SOURCE_DIR:?}"
# How many times slower than a normal build on a quiet machine the programs
# may run: every limit of wait_until (and so of the helpers below) is
# multiplied by it. tools/sanitize sets it for the sanitized build, whose
# programs start and draw several times slower.
E2E_TIME_SCALE="${E2E_TIME_SCALE:-1}"
E2E_PIDS=()
E2E_TMP="$(mktemp -d /tmp/suite-e2e.XXXXXX)"

# Programs first, their display last.
e2e_cleanup() {
  local i pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${E2E_PIDS[$i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
# CTest's timeout and ^C end the script through its cleanup.
trap 'exit 1' TERM INT HUP

# fail MESSAGE: ends the script; an area may define fail_context to add what
# helps to read the failure (the program's last lines).
fail() {
  echo "FAIL: $*" >&2
  if declare -F fail_context >/dev/null; then fail_context >&2 || true; fi
  exit 1
}

# wait_until SECONDS COMMAND [ARGS...]: true as soon as the command succeeds,
# false when it has not within the time (fractions allowed) times
# E2E_TIME_SCALE. A limit is how long a slow run may take, never a check of
# speed: the command is what is checked.
wait_until() {
  local limit end
  limit="$(awk -v s="$1" -v k="$E2E_TIME_SCALE" 'BEGIN { printf "%d", s * k * 1000000 }')"
  end=$((${EPOCHREALTIME/./} + limit))
  shift
  until "$@"; do
    ((${EPOCHREALTIME/./} < end)) || return 1
    sleep 0.02
  done
}

# X clients of the scripts: the X server now and then drops a client that
# connects while another one quits (the programs try again on their own);
# xdotool, import and xwininfo are then run again, up to ten times.
x_client() {
  local status err="$E2E_TMP/x_client.$BASHPID"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    status=0
    command "$@" 2>"$err" || status=$?
    grep -qE "Can't open display|unable to open (X server|display)" "$err" || break
    sleep 0.02
  done
  cat "$err" >&2
  rm -f "$err"
  return "$status"
}
xdotool() { x_client xdotool "$@"; }
import() { x_client import "$@"; }
xwininfo() { x_client xwininfo "$@"; }

# start_xvfb [WIDTHxHEIGHT]: a display of its own, so that pointer and focus
# are not shared with tests running in parallel; sets XVFB_PID.
# Not -displayfd: with it Xvfb takes the lowest number whose socket is free
# in its own network namespace without looking at the lock files, so runs in
# other namespaces (every test run here has one) share /tmp/.X11-unix, took
# the same display and removed each other's socket. Given a number, Xvfb
# takes its lock or exits when another server holds it: then try another.
start_xvfb() {
  local size="${1:-1024x768}" n
  # Ours once its lock names it: a client may otherwise reach another
  # namespace's server through the socket file.
  xvfb_up_or_ended() {
    ended "$XVFB_PID" ||
      { [[ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" == "$XVFB_PID" ]] &&
        xdpyinfo -display ":$n" >/dev/null 2>&1; }
  }
  for _ in $(seq 20); do
    n=$((1000 + RANDOM % 30000))
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    E2E_PIDS+=("$XVFB_PID")
    wait_until 30 xvfb_up_or_ended || fail "Xvfb did not start"
    if running "$XVFB_PID"; then
      export DISPLAY=":$n"
      export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
      return 0
    fi
  done
  fail "no Xvfb display could be started"
}

# copy_program NAME: a copy of the built program with its data folder in the
# scratch folder, so that what it writes stays out of the source tree, a
# script may change its data, and parallel runs do not meet. Sets PROGRAM
# (the executable) and DATA; an older movie is not carried over.
copy_program() {
  local dir
  dir="$(mktemp -d "$E2E_TMP/$1.XXXX")"
  # Other tests may add or remove sessions below the data folder meanwhile.
  cp -a "$SUITE_SOURCE_DIR/apps/$1/bin/." "$dir" 2>/dev/null || true
  [[ -x "$dir/$1" && -d "$dir/data" ]] || fail "could not copy $1 with its data folder"
  rm -f "$dir/data/test.mov"
  PROGRAM="$dir/$1"
  DATA="$dir/data"
}

# start_program PATH [args...]: runs it in the background, output in
# $E2E_TMP/out and $E2E_TMP/err; sets PROGRAM_PID.
start_program() {
  # Emptied before the background job starts: a check that follows at once
  # must not read what the program before wrote.
  : >"$E2E_TMP/out"
  : >"$E2E_TMP/err"
  "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  PROGRAM_PID=$!
  E2E_PIDS+=("$PROGRAM_PID")
}

# running PID: the process has not ended.
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# console_says REGEX [FILE]: a line of the program's output matches.
console_says() { grep -qE "$1" "${2:-$E2E_TMP/out}"; }

# window_named NAME: sets FOUND_WINDOW when a mapped window has that name.
window_named() {
  FOUND_WINDOW="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
  [[ -n "$FOUND_WINDOW" ]]
}

# wait_for_window PID [NAME]: waits until the program has a mapped window
# (named after its executable unless NAME is given) and has drawn a few
# frames; sets WINDOW_ID. It waits as long as the program runs, up to a
# minute (times E2E_TIME_SCALE): a program starting on a loaded machine, or
# sanitized inside the software GL driver, may take many seconds; one that
# ends meanwhile fails at once.
wait_for_window() {
  local pid="$1" given="${2:-}" name="${2:-}"
  window_or_exit() {
    running "$pid" || fail "program exited early: $(cat "$E2E_TMP/err")"
    # Read at every try: just after start_program the process may still be
    # the shell that is about to run the program.
    [[ -n "$given" ]] || name="$(basename "$(readlink -f /proc/"$pid"/exe 2>/dev/null || echo unknown)")"
    window_named "$name"
  }
  wait_until 60 window_or_exit || fail "no window named $name appeared: $(where_it_stands "$pid")"
  WINDOW_ID="$FOUND_WINDOW"
  # Mapped is not yet drawn: the first frames follow.
  sleep "$(scaled 0.5)"
}

# scaled SECONDS: the time times E2E_TIME_SCALE, for a sleep that lets a
# program draw a few frames.
scaled() { awk -v s="$1" -v k="$E2E_TIME_SCALE" 'BEGIN { printf "%.3f", s * k }'; }

# where_it_stands PID: what helps to read a program that did not get as far
# as expected: the windows on the display, its log, its threads' stacks.
where_it_stands() {
  echo "windows on $DISPLAY:"
  xwininfo -root -children 2>&1 | grep '^ *0x' || true
  echo "its log:"
  tail -n 5 "$E2E_TMP/err"
  if command -v gdb >/dev/null; then
    gdb -p "$1" -batch -ex 'thread apply all bt 12' 2>/dev/null | grep '^#\|^Thread' || true
  fi
}

# wait_for_exit PID SECONDS: true when the process ended in time.
wait_for_exit() { wait_until "$2" ended "$1"; }

# focus_window: move the pointer into the window and give it the keyboard
# (no window manager here).
focus_window() {
  # Not "mousemove --sync": it waits for the pointer to move, about 15 s
  # when it is already there.
  pointer_in_corner() { [[ "$(xdotool getmouselocation 2>/dev/null)" == "x:5 y:5 "* ]]; }
  pointer_in_corner || xdotool mousemove 5 5
  wait_until 10 pointer_in_corner || fail "the pointer did not come to the window's corner"
  xdotool windowfocus --sync "$WINDOW_ID" 2>/dev/null || xdotool windowfocus "$WINDOW_ID"
}

screenshot() { import -display "$DISPLAY" -window root "$1"; }

# screen_until SECONDS FILE CHECK [ARGS...]: takes screenshots into FILE until
# CHECK passes on one; false when none did in time.
screen_until() {
  local seconds="$1" shot="$2"
  shift 2
  shot_passes() { screenshot "$shot" && "$@"; }
  wait_until "$seconds" shot_passes "$@"
}

# pixel FILE X Y: prints "R G B" (0..255) of one pixel of a picture file.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]\n" info:
}

# mean_brightness FILE X Y W H: mean grey level (0..255) of a rectangle.
mean_brightness() {
  convert "$1" -crop "${4}x${5}+$2+$3" -colorspace Gray -format '%[fx:int(255*mean)]' info:
}

# mean_rgb FILE X Y W H: prints the mean "R G B" (0..255) of a rectangle.
mean_rgb() {
  convert "$1" -crop "${4}x${5}+$2+$3" +repage -scale 1x1\! -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d\n",$1,$2,$3}'
}

# count_pixels FILE GEOMETRY FX-TEST: pixels of a region passing the test.
count_pixels() {
  convert "$1" -crop "$2" +repage -fx "$3 ? 1 : 0" -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Movies as the recorder writes them: readable while frames come, closed
# once the last index is in.

# movie_finished FILE: the recorder has closed the movie: its top-level atoms
# chain to the end of the file and no mdat is still open (size 0, running to
# the end of the file, as while frames come).
movie_finished() {
  python3 - "$1" <<'PY' 2>/dev/null
import os, struct, sys
with open(sys.argv[1], "rb") as f:
    end, at, mdat = os.fstat(f.fileno()).st_size, 0, False
    while at < end:
        f.seek(at)
        head = f.read(16)
        if len(head) < 8:
            sys.exit(1)
        size, kind = struct.unpack(">I4s", head[:8])
        if size == 1 and len(head) == 16:
            size = struct.unpack(">Q", head[8:])[0]
        if size < 8:
            sys.exit(1)
        mdat |= kind == b"mdat"
        at += size
sys.exit(0 if mdat and at == end else 1)
PY
}

# has_frames FILE N: the movie, finished or still being recorded, indexes at
# least N frames.
has_frames() {
  local n
  n="$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames \
    -of default=nw=1:nk=1 "$1" 2>/dev/null)" || return 1
  [[ "$n" =~ ^[0-9]+$ ]] && ((n >= $2))
}

# close_alert_box WHAT: waits for the toolkit's "alert" box (WHAT says what
# should have raised it), closes it with Return and checks that the program
# goes on.
close_alert_box() {
  local what="$1" dialog
  wait_until 10 window_named alert || fail "no alert box after $what"
  dialog="$FOUND_WINDOW"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
  xdotool key Return
  wait_until 10 eval '! window_named alert' || fail "the alert box did not close"
  running "$PROGRAM_PID" || fail "the program ended with the alert box"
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
  wait_until 10 console_says Starting || fail "the intake did not finish: $(cat "$E2E_TMP/out")"
}
