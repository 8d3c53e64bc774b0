#!/bin/bash
# particle_field: the motion step in nanoseconds per particle against a
# plain pass over the same arrays (target: within 2 times), and the draw of
# each mode at 100000 particles against a bare glDrawArrays of the same
# points in the same run (target: modes 2 and 3 within 1.2 times).
source "$SUITE_SOURCE_DIR/tests/support/e2e_lib.sh"
bin="$SUITE_BUILD_DIR/bench/particle_field"

"$bin/bench_particle_motion" --benchmark_min_time=1 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$E2E_TMP/motion.json"
python3 - "$E2E_TMP/motion.json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for n in (100000, 500000):
    step = runs[f"motionStep/{n}"]["real_time"] / n
    floor = runs[f"memoryPass/{n}"]["real_time"] / n
    print(f"motion step, {n} particles: {step:.2f} ns per particle; "
          f"memory pass over the same arrays: {floor:.2f} ns; ratio {step / floor:.2f} (target 2)")
PY

start_xvfb 1600x1024
"$bin/bench_particle_draw" --benchmark_min_time=2 --benchmark_format=json >"$E2E_TMP/draw.json" \
  2>"$E2E_TMP/draw.err" || { cat "$E2E_TMP/draw.err"; exit 1; }
python3 - "$E2E_TMP/draw.json" <<'PY'
import json, sys
runs = {b["name"].replace("/real_time", ""): b for b in json.load(open(sys.argv[1]))["benchmarks"]}
floor = min(runs["bareDrawArrays"]["real_time"], runs["bareDrawArrays_again"]["real_time"])
points = int(runs["bareDrawArrays"]["points"])
print(f"bare glDrawArrays of {points} points: {floor:.2f} ms (the renderer's floor)")
for mode in (1, 2, 3):
    t = runs[f"drawMode/{mode}"]["real_time"]
    target = "" if mode == 1 else " (target 1.2)"
    print(f"draw mode {mode}: {t:.2f} ms, {t / floor:.2f} times the floor{target}")
for mode in (1, 2, 3):
    r = runs[f"wholeFrame/{mode}"]
    print(f"whole frame in mode {mode} (update, clear, draw, swap): {r['real_time']:.2f} ms, "
          f"{r['fps']:.1f} frames per second")
PY
