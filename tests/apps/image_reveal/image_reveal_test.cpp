// The lens program composited in a real GL context: what each window pixel
// shows for given pictures, brush and pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "picture_files.h"
#include "ofAppTestRunner.h"
#include "testApp.h"

using testpictures::ScratchFolder;
using testpictures::writePicture;

namespace {

// The window and every background picture share this size, so window pixel (x, y) can be compared
// directly with backgroundAt(x, y).
const int W = 800, H = 600;

// Every pixel different, so a lens shifted or flipped by any amount shows.
ofColor hiddenAt(int x, int y) { return ofColor(x & 255, y & 255, 40 + (x >> 8) * 50 + (y >> 8) * 25); }
// Red falls with y and blue rises with x, the other way round from hiddenAt, so the two pictures
// are easy to tell apart: at (300, 250) this gives (5, 200, 44) and hiddenAt gives (44, 250, 90).
ofColor backgroundAt(int x, int y) { return ofColor(255 - (y & 255), 200, x & 255); }

// Tests write their pictures first and call start afterwards, so the program finds them under the
// data root from its first frame on. Pointer events then come after that frame.
class ImageReveal : public ::testing::Test {
 protected:
  // The brush is one flat colour, so the mask has the same value across the whole lens and its
  // edge is a sharp step that can be tested to the pixel.
  void writePictures(std::function<ofColor(int, int)> hidden, int hiddenW, int hiddenH,
                     ofColor brush) {
    writePicture(data / "A.jpg", hiddenW, hiddenH, hidden);
    writePicture(data / "B.jpg", W, H, backgroundAt);
    writePicture(data / "brush.png", 32, 32, [&](int, int) { return brush; });
  }
  void start() {
    ofSetDataPathRoot(data.path());
    app = new testApp();
    runner = std::make_unique<ofAppTestRunner>(app, W, H);
    runner->frame();
  }
  ofColor at(int x, int y) { return runner->pixel(x, y); }

  // Declared before the runner, so it is destroyed after it and the pictures' folder outlives the
  // running program.
  ScratchFolder data{"image_reveal"};
  testApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

::testing::AssertionResult sameColour(const ofColor& seen, const ofColor& wanted, int slack = 0) {
  // Alpha is not compared. The default slack of 0 demands an exact match; blended colours need a
  // little room for rounding.
  if (std::abs(seen.r - wanted.r) <= slack && std::abs(seen.g - wanted.g) <= slack &&
      std::abs(seen.b - wanted.b) <= slack)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "seen (" << int(seen.r) << ", " << int(seen.g) << ", " << int(seen.b) << "), wanted ("
         << int(wanted.r) << ", " << int(wanted.g) << ", " << int(wanted.b) << ") within " << slack;
}

}  // namespace

TEST_F(ImageReveal, ShowsOnlyTheBackgroundUntilThePointerMoves) {
  writePictures(hiddenAt, W, H, ofColor(255, 255, 255, 255));
  start();
  // Pressing and dragging store a position but are not plain motion.
  runner->mousePress(400, 300);
  runner->mouseDrag(410, 310);
  runner->mouseRelease(410, 310);
  runner->frame(3);
  auto pixels = runner->pixels();
  int wrong = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      ofColor b = backgroundAt(x, y);
      // Three bytes per pixel, rows packed without gaps: pixel (1, 2) starts at byte (2 * 800 + 1)
      // * 3 = 4803.
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * W + x) * 3];
      if (p[0] != b.r || p[1] != b.g || p[2] != b.b) wrong++;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ImageReveal, WindowShowsHiddenAndBackgroundWeightedByTheMask) {
  // With m the brush's red x alpha: A m^3 + B (1 - m^2).
  struct Case {
    int red, alpha;
  };
  // {255, 128} and {128, 255} give the same m, so red and alpha must weigh alike. Alpha 0 gives m
  // = 0, where the background must come through unchanged.
  const Case cases[] = {{255, 255}, {255, 128}, {128, 255}, {255, 64}, {255, 0}};
  const ofColor a(200, 100, 40), b(20, 60, 220);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "brush red " << c.red << " alpha " << c.alpha);
    writePicture(data / "A.jpg", W, H, [&](int, int) { return a; });
    writePicture(data / "B.jpg", W, H, [&](int, int) { return b; });
    writePicture(data / "brush.png", 16, 16,
                 [&](int, int) { return ofColor(c.red, c.red, c.red, c.alpha); });
    start();
    runner->mouseMove(400, 300);
    runner->frame(2);
    double m = (c.red / 255.0) * (c.alpha / 255.0);
    auto mix = [&](int hidden, int background) {
      // For red 255 and alpha 128, m is about 0.502, so the hidden picture weighs 0.126 and the
      // background 0.748, giving (40, 58, 170). The weights do not add up to 1, so a half-strength
      // mask also darkens.
      return static_cast<int>(std::lround(hidden * m * m * m + background * (1 - m * m)));
    };
    ofColor wanted(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
    EXPECT_TRUE(sameColour(at(400, 300), wanted, 2));
    // The lens spans x 200..599, y 100..499 here, although this brush is only 16 pixels wide: the
    // brush is stretched to the lens.
    EXPECT_TRUE(sameColour(at(250, 160), wanted, 2));  // anywhere in the square
    EXPECT_TRUE(sameColour(at(100, 300), b));           // outside the lens
    // Ends this case's program before the next one starts; assigning in start alone would build
    // the new runner while the old one still exists.
    runner.reset();
  }
}

TEST_F(ImageReveal, HardBrushRevealsASquareCentredOnThePointerAndFollowsIt) {
  writePictures(hiddenAt, W, H, ofColor(255, 255, 255, 255));
  start();
  runner->mouseMove(300, 250);
  runner->frame(3);  // the pointer at rest: the lens is drawn anew each frame
  // The square spans x 100..499, y 50..449.
  for (auto [x, y] : {std::pair{100, 50}, {499, 50}, {100, 449}, {499, 449}, {300, 250}})
    EXPECT_TRUE(sameColour(at(x, y), hiddenAt(x, y))) << x << ", " << y;
  // The first four points lie one pixel outside the left, right, top and bottom edges, so a lens
  // off by one or a wrong size fails here.
  for (auto [x, y] : {std::pair{99, 50}, {500, 50}, {100, 49}, {100, 450}, {300, 500}})
    EXPECT_TRUE(sameColour(at(x, y), backgroundAt(x, y))) << x << ", " << y;

  // The square now spans x 400..799, y 200..599. (150, 100) was inside the old one and must be
  // background again.
  runner->mouseMove(600, 400);
  runner->frame();
  EXPECT_TRUE(sameColour(at(150, 100), backgroundAt(150, 100)));  // no trail
  EXPECT_TRUE(sameColour(at(790, 590), hiddenAt(790, 590)));
}

TEST_F(ImageReveal, LensIsClippedAtTheWindowEdges) {
  writePictures(hiddenAt, W, H, ofColor(255, 255, 255, 255));
  start();
  runner->mouseMove(10, 590);  // the square spans x -190..209, y 390..789
  runner->frame();
  for (auto [x, y] : {std::pair{0, 599}, {209, 390}, {0, 390}, {209, 599}})
    EXPECT_TRUE(sameColour(at(x, y), hiddenAt(x, y))) << x << ", " << y;
  // The first two points are one pixel right of and one pixel above the visible part; the others
  // would show a lens wrapped round to another edge.
  for (auto [x, y] : {std::pair{210, 390}, {209, 389}, {799, 599}, {0, 0}, {799, 390}})
    EXPECT_TRUE(sameColour(at(x, y), backgroundAt(x, y))) << x << ", " << y;
}

TEST_F(ImageReveal, BackgroundShowsUnderTheLensBeyondASmallerHiddenPicture) {
  writePictures(hiddenAt, 200, 150, ofColor(255, 255, 255, 255));
  start();
  runner->mouseMove(300, 250);
  runner->frame();
  // The hidden picture keeps its own size at the window's top left, covering x 0..199, y 0..149.
  // The next two points are inside the lens but right of and below that picture.
  EXPECT_TRUE(sameColour(at(150, 100), hiddenAt(150, 100)));
  EXPECT_TRUE(sameColour(at(250, 100), backgroundAt(250, 100)));
  EXPECT_TRUE(sameColour(at(150, 200), backgroundAt(150, 200)));
}

TEST_F(ImageReveal, LensStaysAfterThePointerMarkerIsDrawnWhileRecording) {
  writePictures(hiddenAt, W, H, ofColor(255, 255, 255, 255));
  start();
  runner->key('x');
  runner->mouseMove(300, 250);  // draws the cyan marker between frames
  runner->frame();
  EXPECT_TRUE(app->recording);
  EXPECT_TRUE(sameColour(at(300, 250), hiddenAt(300, 250)));
  runner->key('c');
}

TEST_F(ImageReveal, SampleBrushShowsTheHiddenPictureClearlyInsideItsRim) {
  // The sample data the build generates, read where the program reads it.
  const std::string sample = std::string(SUITE_SOURCE_DIR) + "/apps/image_reveal/bin/data/";
  // start is not used here, as it would point the data root at the scratch folder.
  ofSetDataPathRoot(sample);
  ofImage hidden, background;
  ASSERT_TRUE(hidden.loadImage("A.jpg")) << "no sample data in " << sample;
  ASSERT_TRUE(background.loadImage("B.jpg"));
  app = new testApp();
  runner = std::make_unique<ofAppTestRunner>(app, W, H);
  runner->frame();
  runner->mouseMove(400, 300);
  runner->frame(2);
  // Pixels of the same decoded pictures: only the drawing may differ.
  for (auto [x, y] : {std::pair{400, 300}, {520, 300}, {280, 300}, {400, 180}, {400, 420},
                      {485, 385}, {315, 215}})
    EXPECT_TRUE(sameColour(at(x, y), hidden.getColor(x, y), 2)) << x << ", " << y;
  // These points are 230 pixels from the pointer, past the 200 pixels the lens reaches; the points
  // above are at most about 120 away.
  for (auto [x, y] : {std::pair{630, 300}, {170, 300}, {400, 70}, {400, 530}})
    EXPECT_TRUE(sameColour(at(x, y), background.getColor(x, y), 2)) << x << ", " << y;
}
