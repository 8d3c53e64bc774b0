// target_chase through the test runner.
#include <gtest/gtest.h>

#include "ofAppTestRunner.h"
#include "pixel_helpers.h"
#include "testApp.h"

namespace {
struct TargetChase : ::testing::Test {
  ofAppTestRunner runner{new testApp(), 1024, 768};
  void SetUp() override { ofSeedRandom(5); }  // placements repeat from run to run
  testApp& app() { return runner.app<testApp>(); }
};
}  // namespace

TEST_F(TargetChase, HitSquareIsInclusiveAt74AndMissesAt75) {
  struct Case {
    int dx, dy;
    bool hit;
  } cases[] = {{74, 74, true},  {-74, -74, true}, {74, -74, true}, {0, 0, true},
               {75, 0, false},  {0, 75, false},   {-75, 0, false}, {0, -75, false},
               {75, 75, false}, {74, 75, false}};
  runner.frame();
  for (const Case& c : cases) {
    // Pin the target away from the pointer's last place, then aim.
    app().needNewTarget = false;
    app().targetX = 500;
    app().targetY = 400;
    int scoreBefore = app().score;
    runner.mouseMove(500 + c.dx, 400 + c.dy);
    runner.frame();
    EXPECT_EQ(app().score == scoreBefore + 1, c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(app().needNewTarget, c.hit);
    if (c.hit) {
      EXPECT_EQ(app().targetGrowth, 0.f);
    }
    runner.mouseMove(0, 0);
    app().needNewTarget = false;
    app().targetX = 900;
    app().targetY = 600;
    runner.frame();
  }
}

TEST_F(TargetChase, TargetGrowsByPointSixFivePixelsPerFrame) {
  runner.mouseMove(1000, 10);  // far from anything placed in 50..W-51
  runner.frame();
  app().targetX = 300;
  app().targetY = 300;
  runner.frame(9);
  EXPECT_FLOAT_EQ(app().targetGrowth, 130.f);
  // Radius 130 / 20 = 6.5: lit at 5 px from the centre, not at 8.
  EXPECT_GT(runner.pixel(305, 300).r, 200);
  EXPECT_EQ(runner.pixel(308, 300), ofColor(34, 34, 34));
  EXPECT_EQ(runner.pixel(300, 300), ofColor(0x55, 0x55, 0x55)) << "grey centre dot";
}

TEST_F(TargetChase, FirstFrameJoinsTheCornerToTheFirstTargetAndShowsTheText) {
  runner.mouseMove(1023, 767);  // keep the first target unhit
  runner.frame();
  int tx = app().targetX, ty = app().targetY;
  EXPECT_GE(tx, 50);
  EXPECT_LE(tx, 1024 - 51);
  EXPECT_GE(ty, 50);
  EXPECT_LE(ty, 768 - 51);
  EXPECT_EQ(app().previousTargetX, 0);
  EXPECT_EQ(app().previousTargetY, 0);
  RgbImage img{runner.width(), runner.height(), runner.pixels()};
  // The line from (0, 0): white pixels along it, halfway to the target.
  int mx = tx / 2, my = ty / 2;
  EXPECT_GT(img.meanBrightness(mx, my, 2), 34 + 5);
  // "0s, scor: 1" in the top-left corner, 8 x 13 glyphs from x = -1.
  int lit = 0;
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 11 * 8; x++) lit += img.brightness(x, y) > 200;
  EXPECT_GT(lit, 40);
}

TEST_F(TargetChase, ScoreStartsAtOneAndCountsHits) {
  runner.mouseMove(1023, 767);
  runner.frame();
  EXPECT_EQ(app().score, 1);
  for (int i = 0; i < 3; i++) {
    runner.mouseMove(app().targetX, app().targetY);
    runner.frame();
    runner.mouseMove(1023, 767);
    runner.frame();
  }
  EXPECT_EQ(app().score, 4);
}
