// Nanoseconds per particle of the motion step, beside a plain pass that
// reads and writes the same two arrays with trivial arithmetic: the memory
// traffic bound the step cannot beat.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "particleStep.h"

namespace {

struct Field {
  std::vector<ofVec2f> positions, velocities;
  explicit Field(std::size_t n) : positions(n), velocities(n) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> x(0, 1600), y(0, 1024), v(-1, 1);
    for (std::size_t i = 0; i < n; i++) {
      positions[i] = ofVec2f(x(random), y(random));
      velocities[i] = ofVec2f(v(random), v(random));
    }
  }
};

// Reported as "particles per second"; its inverse is the time per particle.
void perParticle(benchmark::State& state) {
  state.counters["particles_per_s"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void motionStep(benchmark::State& state) {
  Field f(static_cast<std::size_t>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    // The pointer wanders so that some particles are always pushed.
    stepParticles(f.positions.data(), f.velocities.data(), f.positions.size(),
                  800 + frame % 200, 500, 1600, 1024);
    benchmark::ClobberMemory();
    frame++;
  }
  perParticle(state);
}

// One pass over the arrays, compiled for the widest vectors the processor
// has (as the step is) so that the floor is not set by narrow instructions.
__attribute__((target_clones("avx512f", "avx2", "default"), noinline)) void passOnce(
    ofVec2f* __restrict p, ofVec2f* __restrict v, std::size_t n) {
  for (std::size_t i = 0; i < n; i++) {
    p[i].x += v[i].x;
    p[i].y += v[i].y;
    // Bounded and never subnormal, however many passes run.
    v[i].x = 0.5f - v[i].x;
    v[i].y = 0.5f - v[i].y;
  }
}

void memoryPass(benchmark::State& state) {
  Field f(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    passOnce(f.positions.data(), f.velocities.data(), f.positions.size());
    benchmark::ClobberMemory();
  }
  perParticle(state);
}

}  // namespace

BENCHMARK(motionStep)->Arg(100000)->Arg(500000);
BENCHMARK(memoryPass)->Arg(100000)->Arg(500000);

BENCHMARK_MAIN();
