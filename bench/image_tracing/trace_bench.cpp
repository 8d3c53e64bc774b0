// One pointer event of image_tracing while the trace is shown: the whole
// trace (the full 3000 points) drawn on screen, and written into the open
// EPS drawing, in the test runner at 1024 x 768.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "ofAppTestRunner.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

struct Session {
  std::string data;
  std::istringstream answers{"bench\nbench\n1\n"};
  std::ostringstream console;
  std::streambuf* savedIn = std::cin.rdbuf(answers.rdbuf());
  std::streambuf* savedOut = std::cout.rdbuf(console.rdbuf());
  std::unique_ptr<ofAppTestRunner> runner;

  Session() {
    char pattern[] = "/tmp/image-tracing-bench-XXXXXX";
    data = std::string(mkdtemp(pattern)) + "/";
    fs::create_directories(data + "screens/bench");
    fs::create_directories(data + "images/set1");  // an empty set: no pictures needed
    ofSetDataPathRoot(data);
    runner = std::make_unique<ofAppTestRunner>(new testApp(), 1024, 768);
    runner->start();
  }
  ~Session() {
    runner.reset();
    std::cin.rdbuf(savedIn);
    std::cout.rdbuf(savedOut);
    fs::remove_all(data);
  }
  testApp& app() { return runner->app<testApp>(); }
};

// A wandering trace over the whole window, 3000 points.
void fillTrace(testApp& app) {
  app.tracePointCount = 3000;
  for (int i = 0; i < 3000; i++)
    app.tracePoints[i] = ofPoint(1 + (i * 37) % 1022, 1 + (i * 53) % 766);
}

void pointerEventWithTraceShown(benchmark::State& state) {
  bool epsOpen = state.range(0) == 1;
  Session s;
  s.runner->frame(3);
  fillTrace(s.app());
  s.runner->keyPress(8);  // trace shown, EPS drawing begun
  if (!epsOpen) s.app().vectorDrawing.endEPS();
  std::string eps = s.data + "screens/bench/bench_screenshot-1.eps";
  auto before = fs::file_size(eps);
  int x = 500;
  for (auto _ : state) {
    s.runner->mouseMove(x, 400);
    x = x == 500 ? 501 : 500;
  }
  s.app().vectorDrawing.endEPS();
  glFinish();
  if (epsOpen)
    state.counters["eps_bytes_per_event"] =
        double(fs::file_size(eps) - before) / double(state.iterations());
  state.counters["events_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(pointerEventWithTraceShown)->Arg(0)->Arg(1)->ArgName("eps_open")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
