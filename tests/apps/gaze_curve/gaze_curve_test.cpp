// gaze_curve driven through the test runner, with gaze messages sent over
// UDP to its port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/glew.h>
#include <GL/glx.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "gaze_test_support.h"
#include "ofAppTestRunner.h"
#include "testApp.h"

using namespace oscbytes;

namespace {

struct GazeCurve : testing::Test {
  testApp* app = new testApp();
  ofAppTestRunner runner{app, 1024, 768};
  void SetUp() override {
    runner.start();
    ASSERT_TRUE(app->oscReceiver.isListening()) << "UDP port 12345 is held by another process";
  }
  void send(const std::string& d) { sendAndWait(app->oscReceiver, d); }
  void send(const std::vector<std::string>& d) { sendAndWait(app->oscReceiver, d); }
  std::string framesOutput(int n) {
    testing::internal::CaptureStdout();
    runner.frame(n);
    return testing::internal::GetCapturedStdout();
  }
  void setCurve(std::vector<ofPoint> points) {
    for (size_t i = 0; i < points.size(); i++) app->curvePoints[i] = points[i];
    app->curvePointCount = static_cast<int>(points.size());
  }
};

bool isCurveBlue(const ofColor& c) { return c.b > c.r + 40 && c.b > 200; }

int curveBluePixels(ofAppTestRunner& r) {
  auto px = r.pixels();
  int n = 0;
  for (size_t i = 0; i < px.size(); i += 3)
    if (isCurveBlue(ofColor(px[i], px[i + 1], px[i + 2]))) n++;
  return n;
}

}  // namespace

TEST_F(GazeCurve, WritesItsLineInEveryUpdate) {
  EXPECT_EQ(framesOutput(3), "0 a: 0 b : 300\n0 a: 0 b : 0\n0 a: 0 b : 0\n");
  send(gaze(500, 400, 9, 4));
  EXPECT_EQ(framesOutput(3), "4 a: 500 b : 0\n4 a: 500 b : 500\n4 a: 500 b : 500\n");
}

TEST_F(GazeCurve, StateFourAddsTheDelayedPositionEveryTwentyOneUpdates) {
  send(gaze(500, 400, 0, 4));  // waits for the first update
  runner.frame(20);
  EXPECT_EQ(app->curvePointCount, 0);
  runner.frame(1);
  ASSERT_EQ(app->curvePointCount, 1);
  EXPECT_EQ(app->curvePoints[0], ofPoint(500, 400));
  send(gaze(600, 300, 0, 4));  // taken in update 22
  runner.frame(20);
  EXPECT_EQ(app->curvePointCount, 1);
  runner.frame(1);  // update 42: the gaze of update 40
  ASSERT_EQ(app->curvePointCount, 2);
  EXPECT_EQ(app->curvePoints[1], ofPoint(600, 300));
  send(gaze(600, 300, 0, 0));
  runner.frame(30);
  EXPECT_EQ(app->curvePointCount, 2);
}

TEST_F(GazeCurve, DelayedPositionMustExceedTwoInBothAxes) {
  struct Case { int x, y; bool added; };
  const Case cases[] = {{3, 3, true},   {2, 500, false}, {500, 2, false}, {0, 0, false},
                        {-50, 40, false}, {1, 1, false}, {5000, 9000, true}};
  for (const Case& c : cases) {
    app->curvePointCount = 0;
    send(gaze(c.x, c.y, 0, 4));
    runner.frame(25);  // a point test after the position has reached the delay line
    EXPECT_EQ(app->curvePointCount > 0, c.added) << c.x << "," << c.y;
    if (c.added) {
      EXPECT_EQ(app->curvePoints[0], ofPoint(c.x, c.y));
    }
    send(gaze(c.x, c.y, 0, 0));
    runner.frame(1);
  }
}

TEST(GazeCurvePress, AddsTheDelayedPositionAtOnce) {
  auto* app = new testApp();
  ofAppTestRunner runner(app, 1024, 768);
  runner.start();
  runner.mousePress(700, 700);  // before any update
  runner.frame(1);
  runner.mousePress(10, 10);    // between the first and the second update
  runner.frame(1);
  ASSERT_EQ(app->curvePointCount, 2);
  EXPECT_EQ(app->curvePoints[0], ofPoint(0, 0));
  EXPECT_EQ(app->curvePoints[1], ofPoint(300, 250));
  EXPECT_EQ(app->updatesSinceLastPoint, 2);
}

// The edge cases of the gaze message: what reaches gazeX, gazeY, gazeState.
TEST_F(GazeCurve, ReadsGazeMessagesAsTheProgramExpects) {
  struct Case {
    const char* what;
    std::vector<std::string> datagrams;
    int x, y, state;
  };
  const std::string base = "/regard/position";
  const std::vector<Case> cases = {
      {"two arguments", {message(base, {I(11), I(12)})}, 11, 12, 0},
      {"floats", {message(base, {F(639.9f), F(-2.7f), I(0), I(4)})}, 639, -2, 4},
      {"three in one frame", {gaze(1, 2, 0, 4), gaze(3, 4, 0, 2), gaze(5, 6, 0, 4)}, 5, 6, 4},
      {"capital R", {message("/Regard/position", {I(9), I(9), I(9), I(9)})}, 100, 200, 2},
      {"trailing slash", {message(base + "/", {I(9), I(9), I(9), I(9)})}, 100, 200, 2},
      {"asterisk", {message("/regard/*", {I(9), I(9), I(9), I(9)})}, 100, 200, 2},
      {"string at 3", {message(base, {I(7), I(8), I(0), S("4")})}, 7, 8, 0},
      {"in a bundle", {bundle({gaze(20, 21, 0, 2), gaze(22, 23, 0, 4)})}, 22, 23, 4},
  };
  for (const Case& c : cases) {
    send(gaze(100, 200, 0, 2));
    runner.frame(1);
    testing::internal::CaptureStderr();
    send(c.datagrams);
    runner.frame(1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app->gazeX, c.x) << c.what;
    EXPECT_EQ(app->gazeY, c.y) << c.what;
    EXPECT_EQ(app->gazeState, c.state) << c.what;
    EXPECT_FALSE(app->oscReceiver.hasWaitingMessages()) << c.what;
  }
}

// The size of the window's drawable as the X server has it.
std::pair<int, int> drawableSize() {
  unsigned w = 0, h = 0;
  glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_WIDTH, &w);
  glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_HEIGHT, &h);
  return {static_cast<int>(w), static_cast<int>(h)};
}

// Steps 1 to 3 of draw as the program drew them in every frame before its
// grid paper was kept: the reference for the pixels.
void drawGridDirectly(int W, int H) {
  for (int x = 0; x < W; x += 20) {
    ofSetLineWidth(1.0);
    ofSetColor(245, 245, 245);
    ofLine(x, 0, x, H);
  }
  for (int y = 0; y < H; y += 20) ofLine(0, y, W, y);
  for (int y = 0; y < H; y += 20)
    for (int x = 0; x < W; x += 20) {
      ofSetColor(230, 230, 230);
      ofCircle(x, y, 1.0);
    }
}

TEST_F(GazeCurve, KeptGridPaperShowsThePixelsOfTheGridDrawnDirectly) {
  // The window after one frame whose draw starts in the given fill mode
  // (filled: the first frame, or after a pointer marker), against the
  // window cleared and the grid drawn directly in that mode. No curve
  // shows, so the window is the grid paper alone.
  // The frame is not cleared first (the paper covers it all): red left in
  // the window shows through anywhere the paper does not reach.
  auto compare = [&](bool filled, const char* what) {
    SCOPED_TRACE(what);
    ofClear(255, 0, 0, 255);
    filled ? ofFill() : ofNoFill();
    runner.frame(1);
    auto kept = runner.pixels();
    ofSetupScreen();
    ofClear(255, 255, 255, 255);
    filled ? ofFill() : ofNoFill();
    drawGridDirectly(runner.width(), runner.height());
    glFinish();
    EXPECT_TRUE(kept == runner.pixels()) << runner.width() << " x " << runner.height();
  };
  // (On llvmpipe the 2 px dots come out alike in both modes; the papers
  // are kept apart all the same, as another renderer may differ.)
  compare(false, "outlined dots, drawn into the paper");
  compare(false, "outlined dots, from the paper");
  compare(true, "filled dots, drawn into the paper");
  compare(false, "outlined again, from its paper");
  compare(true, "filled again, from its paper");

  // A new size: frames run in one mode until the window has it (GL takes
  // the new size of the drawable a frame or two later), so that the
  // paper of the other mode is drawn anew for the comparison.
  auto resize = [&](int w, int h, bool settleFilled) {
    ofSetWindowShape(w, h);
    settleFilled ? ofFill() : ofNoFill();
    runner.frame(1);
    for (int i = 0; i < 100 && drawableSize() != std::make_pair(w, h); i++) runner.frame(1);
    ASSERT_EQ(drawableSize(), std::make_pair(w, h));
    settleFilled ? ofFill() : ofNoFill();
    runner.frame(2);
  };
  resize(800, 600, true);
  compare(false, "outlined after a resize, drawn into its paper");
  compare(true, "filled after a resize, from its paper");
  resize(1024, 768, false);
  compare(true, "filled back at the first size, drawn into its paper");
  compare(false, "outlined back at the first size, from its paper");
  ASSERT_EQ(runner.width(), 1024);
}

TEST_F(GazeCurve, CurveShowsFromTheThirdPointBetweenSecondAndLast) {
  setCurve({{100, 100}, {300, 300}});
  runner.frame(1);
  EXPECT_EQ(curveBluePixels(runner), 0);

  setCurve({{100, 100}, {300, 300}, {500, 300}});
  runner.frame(1);
  EXPECT_TRUE(isCurveBlue(runner.pixel(300, 300)));
  EXPECT_FALSE(isCurveBlue(runner.pixel(200, 200)));  // before the second point
  // Catmull-Rom: the segment ends at the third point, bent by the
  // element after it, (0, 0) here.
  EXPECT_TRUE(isCurveBlue(runner.pixel(500, 300)));
  EXPECT_FALSE(isCurveBlue(runner.pixel(560, 300)));
  // Translucent: blended over the white paper, lighter than the flat
  // (50, 170, 230).
  ofColor c = runner.pixel(400, 300);
  EXPECT_GT(c.r, 100);
  EXPECT_GT(c.g, 190);
}

TEST_F(GazeCurve, PreviewJoinsTheLastPointToTheGazeOnlyInStateTwo) {
  setCurve({{100, 600}});
  send(gaze(700, 600, 0, 2));
  runner.frame(1);
  EXPECT_TRUE(isCurveBlue(runner.pixel(400, 600)));
  send(gaze(700, 100, 0, 2));  // follows the gaze
  runner.frame(1);
  EXPECT_TRUE(isCurveBlue(runner.pixel(400, 350)));
  EXPECT_FALSE(isCurveBlue(runner.pixel(400, 600)));
  send(gaze(700, 100, 0, 3));
  runner.frame(1);
  EXPECT_EQ(curveBluePixels(runner), 0);

  // No stored point: nothing to start from, nothing drawn.
  app->curvePointCount = 0;
  app->curvePoints[0] = ofPoint(0, 0);
  send(gaze(700, 100, 0, 2));
  runner.frame(1);
  EXPECT_EQ(curveBluePixels(runner), 0);
}

TEST_F(GazeCurve, RestartKeepsOldPointsBeyondTheNewCount) {
  setCurve({{100, 100}, {200, 150}, {300, 200}, {400, 250}});
  runner.key('r');
  EXPECT_EQ(app->curvePointCount, 0);
  runner.frame(1);  // the delay line's older end now holds (300, 250)
  runner.mousePress(0, 0);
  ASSERT_EQ(app->curvePointCount, 1);
  EXPECT_EQ(app->curvePoints[0], ofPoint(300, 250));
  EXPECT_EQ(app->curvePoints[1], ofPoint(200, 150));  // the new curve's last vertex
}

TEST_F(GazeCurve, FullCurveStopsGrowingAndSaysSoOnce) {
  app->curvePointCount = 1997;
  app->curvePoints[1999] = ofPoint(7, 7);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; i++) runner.mousePress(0, 0);
  send(gaze(500, 400, 0, 4));
  runner.frame(45);  // two point tests would pass
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->curvePointCount, 1999);
  EXPECT_EQ(app->curvePoints[1999], ofPoint(7, 7));  // the element draw reads after the last
  const std::string line = "[warning] gaze_curve: the curve is full";
  size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;

  runner.key('r');
  runner.mousePress(0, 0);
  EXPECT_EQ(app->curvePointCount, 1);
}

TEST(GazeCurveRecording, RecordingKeysWriteTheWindowIntoTestMov) {
  std::string dir = testing::TempDir() + "gaze_curve_rec_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  ofSetDataPathRoot(dir);
  {
    auto* app = new testApp();
    ofAppTestRunner runner(app, 1024, 768);
    runner.frame(2);
    runner.key('x');
    EXPECT_TRUE(app->recording);
    runner.frame(6);
    runner.key('c');
    runner.frame(2);  // still grabbed, ignored by the closed recorder
  }
  std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
                      dir + "/test.mov";
  FILE* out = popen(probe.c_str(), "r");
  char line[256] = "";
  ASSERT_TRUE(out && fgets(line, sizeof line, out)) << probe;
  pclose(out);
  EXPECT_EQ(std::string(line), "mjpeg,1024,768,6\n");
  std::filesystem::remove_all(dir);
}
