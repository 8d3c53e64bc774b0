// The mosaic's classification of picture cells, read back from the window.
//
// Fixture: a 100 x 100 picture in a 400 x 300 window. The top-left pixel of
// cell (X, Y) has its own colour (50 + X, 50 + Y, 255); every other pixel is
// the filler colour, so a square shows which cell it was taken from and the
// sharp picture shows the filler. The picture is drawn at (153, 103); the
// square of cell (X, Y) starts at (150 + X, 100 + Y).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "picture_files.h"
#include "ofAppTestRunner.h"
#include "testApp.h"

using testpictures::ScratchFolder;
using testpictures::writePicture;

namespace {

const ofColor filler(0, 0, 80);
ofColor cellColour(int X, int Y) { return ofColor(50 + X, 50 + Y, 255); }

bool same(const ofColor& a, const ofColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class FovealMosaic : public ::testing::Test {
 protected:
  void SetUp() override {
    writePicture(data / "images/image.jpg", 100, 100, [](int x, int y) {
      return x % 10 == 0 && y % 10 == 0 ? cellColour(x, y) : filler;
    });
  }
  void start() {
    ofSetDataPathRoot(data.path());
    app = new testApp();
    runner = std::make_unique<ofAppTestRunner>(app, 400, 300);
    runner->start();
  }
  // One frame drawn with the stored pointer at (mx, my): the event comes
  // just before the frame, whose update adds (200, 170).
  void frameWithPointerAt(int mx, int my) {
    runner->mouseMove(mx - 200, my - 170);
    runner->frame();
  }
  // The window pixel in the middle of cell (X, Y)'s 10-pixel square.
  ofColor cellMiddle(int X, int Y) { return runner->pixel(155 + X, 105 + Y); }

  ScratchFolder data{"foveal_mosaic"};
  testApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

}  // namespace

TEST_F(FovealMosaic, SharpWindowShowsThePictureAndTheRingShowsTenPixelSquares) {
  start();
  // Sharp window x 40..538, y 40..418: cells with X and Y from 40 on.
  frameWithPointerAt(359, 229);
  for (int X = 0; X < 100; X += 10)
    for (int Y = 0; Y < 100; Y += 10) {
      bool sharp = X >= 40 && Y >= 40;
      ofColor seen = cellMiddle(X, Y);
      EXPECT_TRUE(same(seen, sharp ? filler : cellColour(X, Y))) << X << ", " << Y;
    }
  // The window follows the pointer: now x -60..438, y -60..318.
  frameWithPointerAt(259, 129);
  EXPECT_TRUE(same(cellMiddle(0, 0), filler));
  EXPECT_TRUE(same(cellMiddle(90, 90), filler));
}

TEST_F(FovealMosaic, SquaresTakeTheColourOfTheCellsTopLeftPixelWithItsAlpha) {
  writePicture(data / "images/image.jpg", 100, 100, [](int x, int y) {
    return x % 10 == 0 && y % 10 == 0 ? ofColor(250, 0, 0, 128) : filler;
  });
  start();
  frameWithPointerAt(359, 229);
  // Half-transparent red over the picture's filler (0, 0, 80), blended.
  ofColor seen = cellMiddle(0, 0);
  EXPECT_NEAR(seen.r, 125, 2);
  EXPECT_EQ(seen.g, 0);
  EXPECT_NEAR(seen.b, 40, 2);
}

TEST_F(FovealMosaic, EdgeCellsAreRingAndPeripheryAndSparseSquaresRunOnAcrossFrames) {
  // Pointer (-240, 100): no sharp cell, every cell in the ring box, and only
  // column 90 (on the box's right edge, X = mx + 330) outside the inner box.
  // Its 30-pixel squares reach past the picture, into x 250..269, where
  // nothing else is drawn.
  start();
  std::vector<int> squareIndices;  // periphery cells in loop order since the first frame
  const int frames = 4;
  for (int f = 0; f < frames; f++) {
    frameWithPointerAt(-240, 100);
    for (int Y = 0; Y < 100; Y += 10) {
      // The edge cell got its own 10-pixel square, painted after any square above it.
      EXPECT_TRUE(same(runner->pixel(245, 105 + Y), cellColour(90, Y))) << "frame " << f << " Y " << Y;
      EXPECT_TRUE(same(cellMiddle(40, Y), cellColour(40, Y)));
      if (same(runner->pixel(260, 105 + Y), cellColour(90, Y))) squareIndices.push_back(f * 10 + Y / 10);
    }
  }
  // Every third periphery cell, counted on across the frames.
  ASSERT_GE(squareIndices.size(), 13u);
  ASSERT_LE(squareIndices.front(), 2);
  for (size_t i = 1; i < squareIndices.size(); i++)
    EXPECT_EQ(squareIndices[i] - squareIndices[i - 1], 3) << "after periphery cell " << squareIndices[i - 1];
  // Ten periphery cells a frame: the pattern drifts with the pointer still.
  std::set<int> first, second;
  for (int i : squareIndices) (i < 10 ? first : i < 20 ? second : first).insert(i % 10);
  EXPECT_NE(first, second);
}

TEST_F(FovealMosaic, PointerAtRestDriftsAwayUntilThePictureIsAllPeriphery) {
  start();
  frameWithPointerAt(359, 229);
  EXPECT_TRUE(same(cellMiddle(50, 50), filler));
  runner->frame(3);  // no event: the stored pointer grows by (200, 170) a frame
  EXPECT_EQ(app->mouseX, 359 + 3 * 200);
  EXPECT_EQ(app->mouseY, 229 + 3 * 170);
  // Now the sharp window and the ring box lie past the picture: only the
  // sparse squares, which cover every cell but the first two.
  for (int X = 10; X < 100; X += 10)
    for (int Y = 0; Y < 100; Y += 10) EXPECT_FALSE(same(cellMiddle(X, Y), filler)) << X << ", " << Y;
  // A pointer event brings the stored pointer back.
  frameWithPointerAt(359, 229);
  EXPECT_TRUE(same(cellMiddle(50, 50), filler));
}

TEST_F(FovealMosaic, StoredPointerNeverOverflowsHoweverLongItRests) {
  start();
  // As after some 16 hours without a pointer event at 90 frames a second,
  // and beyond.
  for (int start : {(1 << 30) - 450, INT_MAX - 1000}) {
    app->mouseX = start;
    app->mouseY = start;
    runner->frame(10);
    EXPECT_GE(app->mouseX, start) << "wrapped";
    EXPECT_GE(app->mouseY, start) << "wrapped";
    EXPECT_LE(app->mouseX, INT_MAX - 470);
    EXPECT_LE(app->mouseY, INT_MAX - 340);
    // Still all periphery: no 10-pixel square, no sharp cell.
    EXPECT_FALSE(same(cellMiddle(50, 50), filler));
  }
}

TEST_F(FovealMosaic, MissingPictureLeavesTheFrameRateTextOnBlack) {
  std::filesystem::remove(data / "images/image.jpg");
  testing::internal::CaptureStderr();
  start();
  frameWithPointerAt(200, 150);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error]"), std::string::npos) << log;
  auto pixels = runner->pixels();
  int lit = 0, litOutsideText = 0;
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 400; x++) {
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * 400 + x) * 3];
      if (p[0] | p[1] | p[2]) {
        lit++;
        if (y > 20 || x < 8) litOutsideText++;
      }
    }
  EXPECT_GT(lit, 20);  // the frame rate and "fps"
  EXPECT_EQ(litOutsideText, 0);
}

// The marker is drawn from mouseMoved after the handler takes this frame's
// shift off again: at the previous event's position, not the shifted one.
TEST_F(FovealMosaic, RecordingMarkerSitsOnThePreviousEventNotTheShiftedPointer) {
  auto isCyan = [](const ofColor& c) { return c.r < 40 && c.g > 215 && c.b > 215; };
  start();
  runner->key('x');
  EXPECT_EQ(app->movieSaver.quality, 768);
  runner->mouseMove(100, 60);
  runner->frame();  // stored pointer (300, 230)
  runner->mouseMove(30, 30);
  int run = 0;
  for (int x = 80; x <= 120; x++) run += isCyan(runner->pixel(x, 280));
  EXPECT_EQ(run, 2);
  EXPECT_TRUE(isCyan(runner->pixel(380, 60)));
  EXPECT_FALSE(isCyan(runner->pixel(300, 280)));
  EXPECT_FALSE(isCyan(runner->pixel(380, 230)));
}

// The squares are drawn as one array: the window must be what drawing them
// one ofRect at a time gives, pixel for pixel, with the pointer moving, at
// rest, partly off the picture, and with translucent colours.
TEST_F(FovealMosaic, SquaresInOneArrayGiveTheSamePixelsAsOneRectAtATime) {
  std::srand(24);
  std::vector<ofColor> colours(300 * 200);
  for (ofColor& c : colours) c = ofColor(std::rand() % 256, std::rand() % 256, std::rand() % 256, std::rand() % 256);
  writePicture(data / "images/image.jpg", 300, 200, [&](int x, int y) { return colours[y * 300 + x]; });
  start();
  ofPixels picture;
  ASSERT_TRUE(ofLoadImage(picture, data / "images/image.jpg"));

  // The window below the frame rate's line, which changes from one reading
  // to the next (the squares start at y 50).
  auto belowTheFrameRate = [&](std::vector<unsigned char> rows) {
    rows.erase(rows.begin(), rows.begin() + 20 * runner->width() * 3);
    return rows;
  };
  // The squares as the program drew them before, each with its own call;
  // returns the periphery counter after the frame.
  auto drawOneByOne = [&](int mx, int my, int counter) {
    float halfW = runner->width() / 2, halfH = runner->height() / 2;
    for (int X = 0; X < 300; X += 10)
      for (int Y = 0; Y < 200; Y += 10) {
        bool inSharpWindow = X >= mx - 319 && X <= mx + 179 && Y >= my - 189 && Y <= my + 189;
        bool inRingBox = X >= mx - 470 && X <= mx + 330 && Y >= my - 340 && Y <= my + 340;
        bool inInnerBox = X >= mx - 469 && X <= mx + 329 && Y >= my - 339 && Y <= my + 339;
        float sx = halfW - 300.f / 2 + X, sy = halfH - 200.f / 2 + Y;
        if (!inSharpWindow && inRingBox) {
          ofSetColor(picture.getColor(X, Y));
          ofRect(sx, sy, 10, 10);
        }
        if (!inInnerBox) {
          if (counter == 2) {
            ofSetColor(picture.getColor(X, Y));
            ofRect(sx, sy, 30, 30);
            counter = 0;
          } else {
            counter++;
          }
        }
      }
    return counter;
  };
  auto reference = [&](int mx, int my, int counter) {
    ofBackground(0, 0, 0, 255);
    ofSetHexColor(0xffffff);
    app->pictureImage.draw(runner->width() / 2 + 3 - 150.f, runner->height() / 2 + 3 - 100.f);
    counter = drawOneByOne(mx, my, counter);
    return std::make_pair(belowTheFrameRate(runner->pixels()), counter);
  };

  // The periphery counter carries on from earlier tests in this process:
  // the reference follows each of its three phases, and one must match
  // every frame.
  int counters[3] = {0, 1, 2};
  bool matching[3] = {true, true, true};
  const int pointer[][2] = {{359, 229}, {150, 100}, {-200, 50}, {40, 300}, {500, -100}, {0, 0}};
  int frames = 0;
  auto check = [&]() {
    frames++;
    std::vector<unsigned char> window = belowTheFrameRate(runner->pixels());
    for (int phase = 0; phase < 3; phase++) {
      auto [expected, after] = reference(app->mouseX, app->mouseY, counters[phase]);
      matching[phase] = matching[phase] && expected == window;
      counters[phase] = after;
    }
    ASSERT_TRUE(matching[0] || matching[1] || matching[2]) << "frame " << frames;
  };
  for (auto& at : pointer) {
    frameWithPointerAt(at[0], at[1]);
    check();
    runner->frame();  // at rest: the stored pointer drifts
    check();
  }
  // Long at rest: all periphery.
  app->mouseX = app->mouseY = 5000;
  runner->frame();
  check();
}
