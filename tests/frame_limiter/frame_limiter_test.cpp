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
    auto busyUntil = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(frameMs);
    while (std::chrono::steady_clock::now() < busyUntil) {
    }
    noteFrameDone();
    frames++;
  }
  return frames / seconds;
}

TEST(FrameLimiter, HoldsTheTargetAndRunsSlowFramesBackToBack) {
  struct Case {
    double frameMs, low, high;
  } cases[] = {
      {2, 110, 122},   // cheap frames: 120 a second, no more
      {7, 105, 122},   // close to the period: still 120
      {10, 85, 101},   // dearer than the period: as fast as they go (100)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameMs);
    double rate = pacedRate(c.frameMs, 1.0);
    EXPECT_GE(rate, c.low);
    EXPECT_LE(rate, c.high);
  }
}

}  // namespace
