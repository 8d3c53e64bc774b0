// Frames per second of a program in the test runner, beside the toolkit's
// own cost per frame (loop, events, clear and swap around an empty draw).
#include <benchmark/benchmark.h>

#include "ofAppTestRunner.h"
#include "testApp.h"

namespace {
struct EmptyApp : ofBaseApp {};

#ifdef BENCH_TARGET_CHASE
const char* programName = "target_chase";
#else
const char* programName = "pointer_rays";
#endif

template <class App>
void framesOf(benchmark::State& state) {
  ofAppTestRunner runner(new App(), 1024, 768);
  runner.mouseMove(400, 300);
  runner.frame(5);
  ofSetFrameRate(0);  // measure the work, not the limiter
  for (auto _ : state) {
    runner.mouseMove(400 + state.iterations() % 7, 300);
    runner.frame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK_TEMPLATE(framesOf, EmptyApp)->Name("toolkit_empty_frame_1024x768")->UseRealTime();
BENCHMARK_TEMPLATE(framesOf, testApp)->Name(std::string(programName) + "_frame_1024x768")->UseRealTime();

BENCHMARK_MAIN();
