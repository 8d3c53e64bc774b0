#!/bin/bash
# particle_field short of memory: with its address space capped a little
# above what it uses, 'z' runs out of memory; the program says so on the
# console, keeps both arrays usable and goes on animating.
if [[ -z "${E2E_OWN_NETWORK:-}" ]] && unshare -rn true 2>/dev/null; then
  exec env E2E_OWN_NETWORK=1 unshare -rn bash -c 'ip link set lo up && exec bash "$0"' "$0"
fi
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
source "$(dirname "$0")/gl_lib.sh"
start_xvfb 1024x768
install_program particle_field
start_program "$PROGRAM"
wait_for_window "$PROGRAM_PID"
focus_window
xdotool mousemove --sync 500 400

used_kb="$(awk '/^VmSize/ {print $2}' /proc/"$PROGRAM_PID"/status)"
# Room for some 2 million particles, not for 5 million.
prlimit --pid "$PROGRAM_PID" --as=$(((used_kb + 100000) * 1024))

for _ in $(seq 8); do
  xdotool key z
  sleep 0.5
  grep -q "out of memory" "$E2E_TMP/err" && break
done
grep -q "^\[error\] particle_field: out of memory at [0-9]* particles, [0-9]* of 400000 not added$" \
  "$E2E_TMP/err" || fail "no out-of-memory line: $(cat "$E2E_TMP/err")"
grep -q "limit of" "$E2E_TMP/err" && fail "memory shortage reported as the particle limit"
xdotool key z  # once more, short of memory again
xdotool key 3  # and the vertex buffer copy of every frame on top
sleep 1
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended: $(tail -3 "$E2E_TMP/err")"

# Still animating: the points keep falling between two screens.
screenshot "$E2E_TMP/a.png"
sleep 1.5
screenshot "$E2E_TMP/b.png"
changed="$(compare -metric AE "$E2E_TMP/a.png" "$E2E_TMP/b.png" null: 2>&1 || true)"
((${changed%%.*} > 10000)) || fail "the screen stood still ($changed pixels changed)"
lit="$(mean_brightness "$E2E_TMP/b.png" 0 0 1024 768)"
((lit > 20)) || fail "too few points shown ($lit)"

xdotool key Escape
wait_for_exit "$PROGRAM_PID" 20 || fail "Escape did not end the program"
echo "particle_field short of memory ok"
