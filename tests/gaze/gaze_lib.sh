# Steps of the gaze programs' end-to-end scripts, on top of
# tests/support/e2e_lib.sh: the real executable with its console captured
# line by line, gaze messages, and the gaze port.
source "${SUITE_SOURCE_DIR:?}/tests/support/e2e_lib.sh"
source_dir="$SUITE_SOURCE_DIR"
work="$E2E_TMP"

fail_context() {
  [[ -n "${app_out:-}" ]] || return 0
  echo "--- last console lines"
  tail -n 5 "$app_out" || true
  echo "--- log"
  tail -n 20 "$app_err" || true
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
  E2E_PIDS+=("$app_pid")
  wait_for_lines 1 10 || fail "$1 wrote nothing"
}

alive() { running "$app_pid"; }

# wait_for_lines <count> <seconds>: false also when the program ended.
wait_for_lines() {
  has_lines() { alive || return 2; (($(wc -l <"$app_out") >= $1)); }
  wait_until "$2" has_lines "$1" && alive
}

# wait_for_line <regex> <seconds>: waits for a console line matching.
wait_for_line() {
  line_or_end() { console_says "$1" "$app_out" || ! alive; }
  wait_until "$2" line_or_end "$1" && console_says "$1" "$app_out"
}

# port_bound: something listens on the gaze port.
port_bound() { [[ -n "$(ss -Hluna "sport = :12345")" ]]; }

gaze() { oscsend 127.0.0.1 12345 /regard/position iiii "$@"; }

# The program must hold the gaze port itself: otherwise another process on
# this machine has it, and what is sent next would reach that process.
require_port() {
  if grep -q "cannot listen on UDP port" "$app_err"; then
    echo "FAIL: UDP port 12345 is held by another process: $(ss -ulpn 2>/dev/null | grep ':12345 ')" >&2
    exit 1
  fi
}
