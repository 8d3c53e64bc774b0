// The frame-rate limiter of the main loop, on simulated time: frames cheaper
// than the period run at the target rate; frames dearer than it run back to
// back instead of waiting a further period after each.
#include <gtest/gtest.h>

#include "ofAppRunner.h"
#include "ofAppTestSupport.h"

namespace {

uint64_t simulatedMicros = 0;
uint64_t simulatedClock() { return simulatedMicros; }

// Runs the main loop's pacing for one simulated second with frames of the
// given cost, napping for the wait the loop takes; returns the frames run.
int framesInOneSecond(double frameMs) {
  using namespace ofInternal;
  frame() = FrameState();
  simulatedMicros = 1000000;
  setFrameClock(simulatedClock);
  ofSetFrameRate(120);
  uint64_t end = simulatedMicros + 1000000;
  int frames = 0;
  while (simulatedMicros < end) {
    if (uint64_t wait = frameWaitMicros()) {
      simulatedMicros += wait;
      continue;
    }
    simulatedMicros += static_cast<uint64_t>(frameMs * 1000);
    noteFrameDone();
    frames++;
  }
  setFrameClock(nullptr);
  return frames;
}

TEST(FrameLimiter, HoldsTheTargetAndRunsSlowFramesBackToBack) {
  struct Case {
    double frameMs;
    int low, high;
  } cases[] = {
      {2, 118, 121},   // cheap frames: 120 a second, no more
      {8.2, 118, 121},  // just under the period: still 120
      {10, 99, 101},   // dearer than the period: back to back, 100 (not 55)
      {25, 39, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameMs);
    int frames = framesInOneSecond(c.frameMs);
    EXPECT_GE(frames, c.low);
    EXPECT_LE(frames, c.high);
    // The shown rate is the rate reached, not one lowered by the frame cost.
    EXPECT_NEAR(ofGetFrameRate(), frames, frames * 0.05);
  }
}

}  // namespace
