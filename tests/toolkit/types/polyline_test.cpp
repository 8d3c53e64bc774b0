// Polyline hit areas: Bezier sampling and the even-odd crossing test with
// its edge conventions, which decide which zone a boundary pixel belongs to.
#include <gtest/gtest.h>

#include "ofPolyline.h"

namespace {
ofPolyline rectangle(float x0, float y0, float x1, float y1) {
  ofPolyline line;
  line.addVertex(x0, y0);
  line.addVertex(x1, y0);
  line.addVertex(x1, y1);
  line.addVertex(x0, y1);
  return line;
}

// Top-right petal of the sequence game's board.
ofPolyline petal() {
  ofPolyline line;
  line.addVertex(720, 0, 0);
  line.bezierTo(976, 12, 1232, 256, 1232, 512, 16);
  line.addVertex(720, 512, 0);
  return line;
}
}  // namespace

TEST(PolylineBezier, SamplesBothEndsWithTheStartRepeated) {
  ofPolyline line = petal();
  ASSERT_EQ(line.size(), 18u);
  EXPECT_EQ(line[0], ofPoint(720, 0, 0));
  EXPECT_EQ(line[1], ofPoint(720, 0, 0));
  EXPECT_EQ(line[16], ofPoint(1232, 512, 0));
  EXPECT_EQ(line[17], ofPoint(720, 512, 0));
  // Sample 5 of 0..15 lies at t = 1/3 of the cubic.
  float t = 1.0f / 3, u = 1 - t;
  float x = u * u * u * 720 + 3 * u * u * t * 976 + 3 * u * t * t * 1232 + t * t * t * 1232;
  float y = u * u * u * 0 + 3 * u * u * t * 12 + 3 * u * t * t * 256 + t * t * t * 512;
  EXPECT_NEAR(line[6].x, x, 1e-3);
  EXPECT_NEAR(line[6].y, y, 1e-3);
}

TEST(PolylineBezier, WithoutAStartOnlyTheEndIsAdded) {
  ofPolyline line;
  line.bezierTo(1, 1, 2, 2, 3, 4);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0], ofPoint(3, 4, 0));
  line.clear();
  EXPECT_EQ(line.size(), 0u);
}

TEST(PolylineInside, RectangleOwnsItsRightAndBottomEdgesOnly) {
  ofPolyline band = rectangle(0, 153, 1024, 307);
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {512, 200, true},  {0, 200, false},   {0.5f, 200, true}, {1024, 200, true},
      {1025, 200, false}, {512, 153, false}, {512, 154, true},  {512, 307, true},
      {512, 308, false},  {-5, 200, false},  {0, 153, false},   {1024, 307, true},
  };
  for (const Case& c : cases) EXPECT_EQ(band.inside(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(PolylineInside, ClosingEdgeCountsWithoutRepeatingTheFirstPoint) {
  ofPolyline triangle;
  triangle.addVertex(0, 0);
  triangle.addVertex(10, 0);
  triangle.addVertex(0, 10);
  EXPECT_TRUE(triangle.inside(2, 2));
  EXPECT_FALSE(triangle.inside(8, 8));
  EXPECT_FALSE(triangle.inside(-1, 2));
}

TEST(PolylineInside, EvenOddRuleLeavesTheCentreOfAStarOut) {
  ofPolyline star;  // pentagram drawn point to point
  star.addVertex(50, 0);
  star.addVertex(79, 90);
  star.addVertex(2, 35);
  star.addVertex(98, 35);
  star.addVertex(21, 90);
  EXPECT_FALSE(star.inside(50, 50));  // wound twice
  EXPECT_TRUE(star.inside(50, 20));   // a tip, wound once
}

TEST(PolylineInside, PetalHoldsItsCurvedSideAndNotTheOutside) {
  ofPolyline line = petal();
  EXPECT_TRUE(line.inside(900, 300));
  EXPECT_TRUE(line.inside(1200, 500));
  EXPECT_FALSE(line.inside(700, 300));   // left of the petal
  EXPECT_FALSE(line.inside(1200, 60));   // beyond the curve
  EXPECT_FALSE(line.inside(900, 600));   // below the centre row
}

TEST(PolylineInside, TooFewPointsHoldNothing) {
  ofPolyline line;
  EXPECT_FALSE(line.inside(0, 0));
  line.addVertex(0, 0);
  line.addVertex(10, 10);
  EXPECT_FALSE(line.inside(5, 5));
}
