// pointer_rays through the test runner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ofAppTestRunner.h"
#include "pixel_helpers.h"
#include "testApp.h"

namespace {
struct Pt {
  int x, y;
};

// Unjittered tip and border-edge middle of each ray, for pointer (mx, my).
Pt rayMedianPoint(int ray, int mx, int my, double W, double H) {
  const double D = 49.5, j = 10;  // mean jitter of the tips
  struct {
    double tx, ty, bx, by;
  } rays[] = {
      {mx - D, my - D, 5, H / 4.0},     {mx + 0.0, my - 70.0, W / 4.0, 5},
      {mx + D, my - D, W * 0.75, 5},    {mx + 70.0, my + 0.0, W, H / 4.0 + 5},
      {mx + D, my + D, W, H * 0.75},    {mx + 0.0, my + 70.0, W * 0.75, H - 20.0},
      {mx - D, my + D, W / 4.0, H},     {mx - 70.0, my + 0.0, 10, H * 0.75},
  };
  auto& r = rays[ray - 1];
  double t = 0.4;
  return {static_cast<int>(r.tx + j + t * (r.bx - r.tx - j)),
          static_cast<int>(r.ty + j + t * (r.by - r.ty - j))};
}

RgbImage grab(const ofAppTestRunner& r) { return {r.width(), r.height(), r.pixels()}; }
}  // namespace

TEST(PointerRays, DrawsThirtyFourRandomNumbersPerFrame) {
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.start();
  for (int frames = 1; frames <= 2; frames++) {
    ofSeedRandom(4242);
    runner.frame(frames);
    int next = std::rand();
    std::srand(4242);
    for (int i = 0; i < 34 * frames; i++) std::rand();
    EXPECT_EQ(next, std::rand()) << "after " << frames << " frame(s)";
  }
}

TEST(PointerRays, TranslucentWhiteRaysConvergeOnThePointer) {
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.frame();
  runner.mouseMove(600, 300);
  runner.frame();
  RgbImage img = grab(runner);

  // Inside the ring nothing is drawn: the tips lie 70 px from the pointer,
  // moved right and down by less than 20, so none comes within 55 px of
  // (mx + 10, my + 10).
  for (int dy = -30; dy <= 30; dy += 6)
    for (int dx = -30; dx <= 30; dx += 6)
      EXPECT_TRUE(near(img.at(610 + dx, 310 + dy), ofColor(10, 10, 20), 1)) << dx << "," << dy;

  // Every ray runs from its border edge into the ring: a point 40% of the way
  // from its tip to the middle of its border edge lies inside it, whatever
  // the jitter.
  for (int ray : {1, 2, 3, 4, 5, 6, 7, 8})
    EXPECT_GT(img.meanBrightness(rayMedianPoint(ray, 600, 300, 1024, 768).x,
                                 rayMedianPoint(ray, 600, 300, 1024, 768).y, 2),
              60)
        << "ray " << ray;

  // A single ray is white at alpha 128 over the (10, 10, 20) background.
  bool sawSingleLayer = false;
  for (int y = 0; y < img.height && !sawSingleLayer; y += 3)
    for (int x = 0; x < img.width; x += 3)
      if (near(img.at(x, y), ofColor(132, 132, 137), 2)) {
        sawSingleLayer = true;
        break;
      }
  EXPECT_TRUE(sawSingleLayer);
}

TEST(PointerRays, EveryFrameIsJitteredAnew) {
  ofAppTestRunner runner(new testApp(), 640, 480);
  runner.mouseMove(320, 240);
  runner.frame();
  auto first = runner.pixels();
  runner.frame();
  EXPECT_NE(first, runner.pixels());
}

TEST(PointerRays, BeforeAnyPointerEventTheRingSitsOnTheTopLeftCorner) {
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.frame();
  RgbImage img = grab(runner);
  EXPECT_LT(img.meanBrightness(30, 30, 5), 15) << "inside the ring around (0, 0)";
  for (int ray : {4, 5, 6})
    EXPECT_GT(img.meanBrightness(rayMedianPoint(ray, 0, 0, 1024, 768).x,
                                 rayMedianPoint(ray, 0, 0, 1024, 768).y, 2),
              60)
        << "ray " << ray;
}
