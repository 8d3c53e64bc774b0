// Circles and ellipses take their vertices from a table per resolution: the
// window must show the very pixels that a sine and cosine per vertex gave.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "draw_app.h"
#include "ofAppTestRunner.h"
#include "ofMain.h"

namespace {

// The drawing as it was before the table: angles turned into a sine and a
// cosine for every vertex.
void referenceEllipse(float x, float y, float width, float height, int resolution, bool fill) {
  glBegin(fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
  for (int i = 0; i < resolution; i++) {
    double angle = 2.0 * M_PI * i / resolution;
    glVertex2d(x + std::cos(angle) * width / 2, y + std::sin(angle) * height / 2);
  }
  glEnd();
}

struct Shape {
  float x, y, w, h;
};

class Circles : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new DrawApp;
    runner = std::make_unique<ofAppTestRunner>(app, 320, 240);
    runner->start();
    ofSetBackgroundColor(0, 0, 0);
  }
  std::vector<unsigned char> frame(std::function<void()> f) {
    app->onDraw = std::move(f);
    runner->frame();
    return runner->pixels();
  }
  DrawApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

}  // namespace

TEST_F(Circles, TableGivesThePixelsOfASineAndCosinePerVertex) {
  // Tiny dots like the grid paper's, fractional centres, a large disc, a
  // flat ellipse, and one reaching past the window's edge.
  const std::vector<Shape> shapes = {{20, 20, 2, 2},       {40.5f, 20.25f, 2, 2},
                                     {160, 120, 150, 150}, {100.3f, 200.7f, 180, 20},
                                     {300, 10, 90, 90},    {60, 100, 5, 37}};
  for (int resolution : {3, 7, 20, 22, 64, 360}) {
    for (bool fill : {true, false}) {
      SCOPED_TRACE(testing::Message() << "resolution " << resolution << (fill ? " filled" : " outline"));
      auto table = frame([&] {
        ofSetCircleResolution(resolution);
        fill ? ofFill() : ofNoFill();
        ofSetColor(255, 200, 100);
        for (const Shape& s : shapes) {
          if (s.w == s.h)
            ofCircle(s.x, s.y, s.w / 2);
          else
            ofEllipse(s.x, s.y, s.w, s.h);
        }
      });
      auto reference = frame([&] {
        ofSetColor(255, 200, 100);
        for (const Shape& s : shapes) referenceEllipse(s.x, s.y, s.w, s.h, resolution, fill);
      });
      ASSERT_GT(std::count(table.begin(), table.end(), 255), 100) << "nothing was drawn";
      EXPECT_TRUE(table == reference);
    }
  }
}

TEST_F(Circles, ResolutionsTakenInTurnKeepTheirOwnVertices) {
  // More resolutions than the tables kept, and back to the first ones: each
  // circle still has the vertices of its own resolution.
  const int resolutions[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 3, 4};
  auto table = frame([&] {
    ofFill();
    ofSetColor(255);
    int i = 0;
    for (int r : resolutions) {
      ofSetCircleResolution(r);
      ofCircle(30 + 24 * (i % 12), 60 + 100 * (i / 12), 11);
      i++;
    }
  });
  auto reference = frame([&] {
    ofSetColor(255);
    int i = 0;
    for (int r : resolutions) {
      referenceEllipse(30 + 24 * (i % 12), 60 + 100 * (i / 12), 22, 22, r, true);
      i++;
    }
  });
  EXPECT_TRUE(table == reference);
}
