// Time of particle_field's draw in each mode at 100000 particles, beside a
// bare glDrawArrays of the same points in the same window and run: the
// floor that the renderer's point rasterisation sets. Each sample ends with
// glFinish so that the work is done, not just queued.
#include <benchmark/benchmark.h>

#include <memory>

#include "ofAppTestRunner.h"
#include "testApp.h"

namespace {

std::unique_ptr<ofAppTestRunner> runner;
testApp* app = nullptr;

void start() {
  if (runner) return;
  app = new testApp();
  runner = std::make_unique<ofAppTestRunner>(app, 1600, 1024);
  runner->mouseMove(800, 500);
  runner->frame(3);  // the particles as the program moves them
  ofSetFrameRate(0);
  ofSetupScreen();
}

void drawMode(benchmark::State& state) {
  start();
  app->drawMode = static_cast<int>(state.range(0));
  app->draw();
  glFinish();
  for (auto _ : state) {
    app->draw();
    glFinish();
  }
  state.counters["points"] = static_cast<double>(app->particlePositions.size());
}

void bareDrawArrays(benchmark::State& state) {
  start();
  const std::vector<ofVec2f>& points = app->particlePositions;
  for (auto _ : state) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, points.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  state.counters["points"] = static_cast<double>(points.size());
}

void wholeFrame(benchmark::State& state) {
  start();
  app->drawMode = static_cast<int>(state.range(0));
  for (auto _ : state) runner->frame();  // update, clear, draw, swap, glFinish
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(bareDrawArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(drawMode)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bareDrawArrays)->Name("bareDrawArrays_again")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(wholeFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  runner.reset();
  return 0;
}
