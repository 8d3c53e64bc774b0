// The frame-rate limiter of the main loop: frames cheaper than the period
// run at the target rate; frames dearer than it run back to back instead of
// waiting a further period after each.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ofAppInternal.h"
#include "ofAppRunner.h"

namespace {

// Runs the main loop's pacing for the given time with frames of the given
// cost; returns the frames per second reached.
double pacedRate(double frameMs, double seconds) {
  using namespace ofInternal;
  frame() = FrameState();
  ofSetFrameRate(120);
  auto start = std::chrono::steady_clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  int frames = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (!frameDue()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    // The frame's cost as a wait, so that a busy machine does not stretch it.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(frameMs));
    noteFrameDone();
    frames++;
  }
  return frames / seconds;
}

TEST(FrameLimiter, HoldsTheTargetAndRunsSlowFramesBackToBack) {
  struct Case {
    double frameMs, low, high;
  } cases[] = {
      {2, 100, 122},  // cheap frames: 120 a second, no more
      {10, 75, 101},  // dearer than the period: back to back, about 100 (not 55)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameMs);
    double rate = pacedRate(c.frameMs, 1.0);
    EXPECT_GE(rate, c.low);
    EXPECT_LE(rate, c.high);
    // The shown rate is the rate reached, not one lowered by the frame cost.
    EXPECT_NEAR(ofGetFrameRate(), rate, rate * 0.15);
  }
}

}  // namespace
