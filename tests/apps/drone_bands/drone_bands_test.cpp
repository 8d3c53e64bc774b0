// drone_bands driven frame by frame: band levels, hover bounds, drones that
// start on hover and play to their end, and the picture of the levels.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "ofAppTestRunner.h"
#include "sound_files.h"
#include "testApp.h"

extern int zoneLevels[5];

namespace {

using Clock = std::chrono::steady_clock;

class DroneBands : public ::testing::Test {
 protected:
  // Short drones so that their ends come within a test.
  void SetUp() override {
    dir = makeTempDir();
    for (int n = 1; n <= 5; n++)
      writeTone(dir + "/WeirdDroneyPan" + std::to_string(n) + ".wav", droneSeconds);
    ofSetDataPathRoot(dir);
    runner = std::make_unique<ofAppTestRunner>(new testApp(), 1024, 768);
    runner->start();
  }
  testApp& app() { return runner->app<testApp>(); }

  double droneSeconds = 1.0;
  std::string dir;
  std::unique_ptr<ofAppTestRunner> runner;
};

// Middle of band 2 (rows 308..460 at a height of 768), away from the centre.
const int kBand2X = 700, kBand2Y = 450;

}  // namespace

TEST_F(DroneBands, NothingRisesOrSoundsBeforeThePointerMoves) {
  runner->frame(5);
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(zoneLevels[k], 0);
    EXPECT_FALSE(app().zoneSounds[k].getIsPlaying());
  }
}

TEST_F(DroneBands, HoveredLevelClimbsByEightToWhiteOnThe32ndFrame) {
  runner->mouseMove(kBand2X, kBand2Y);
  for (int frame = 1; frame <= 32; frame++) {
    runner->frame();
    ASSERT_EQ(zoneLevels[2], 8 * frame) << "frame " << frame;
    if (frame == 1) {
      EXPECT_TRUE(app().zoneSounds[2].getIsPlaying());
    }
  }
  EXPECT_EQ(zoneLevels[1], 0);
  EXPECT_EQ(zoneLevels[3], 0);
  EXPECT_FALSE(app().zoneSounds[1].getIsPlaying());
  // Drawn with the level before the frame's step: 248 on the 32nd frame,
  // then 256, shown as white, on the 33rd.
  EXPECT_EQ(runner->pixel(512, 320), ofColor(248, 248, 248));
  runner->frame();
  EXPECT_EQ(runner->pixel(512, 320), ofColor(255, 255, 255));
  // The band's sides show the background; the other bands stay black.
  EXPECT_EQ(runner->pixel(5, 383), ofColor(51, 51, 51));
  EXPECT_EQ(runner->pixel(512, 160), ofColor(0, 0, 0));
}

TEST_F(DroneBands, LevelFallsByFourAfterThePointerLeaves) {
  runner->mouseMove(kBand2X, kBand2Y);
  runner->frame(50);
  ASSERT_EQ(zoneLevels[2], 400);
  runner->mouseMove(0, 400);  // the leftmost column belongs to no band
  runner->frame(36);
  EXPECT_EQ(zoneLevels[2], 256);
  runner->frame();
  EXPECT_EQ(zoneLevels[2], 252);
  runner->frame(62);
  EXPECT_EQ(zoneLevels[2], 4);
  runner->frame(5);
  EXPECT_EQ(zoneLevels[2], 0);
}

TEST_F(DroneBands, PointerOnABoundaryCountsForTheBandAbove) {
  struct Case {
    int x, y, band;  // -1: no band
  } cases[] = {
      {500, 0, -1},   {0, 300, -1},  {1, 1, 0},     {1023, 153, 0}, {500, 154, 1},
      {500, 307, 1},  {500, 308, 2}, {500, 460, 2}, {500, 614, 3},  {500, 615, 4},
      {500, 767, 4},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 5; k++) zoneLevels[k] = 0;
    runner->mouseMove(c.x, c.y);
    runner->frame();
    for (int k = 0; k < 5; k++)
      EXPECT_EQ(zoneLevels[k], k == c.band ? 8 : 0) << c.x << "," << c.y << " band " << k;
  }
}

TEST_F(DroneBands, DronePlaysToItsEndOnceStartedAndAgainWhileHovered) {
  // Timed from before the frame that starts the drone, so that a loaded
  // machine can only make it seem longer.
  auto start = Clock::now();
  runner->mouseMove(kBand2X, kBand2Y);
  runner->frame();
  EXPECT_TRUE(app().zoneSounds[2].getIsPlaying());
  // Hovering on for half the drone must not restart it.
  while (Clock::now() - start < std::chrono::milliseconds(500)) runner->frame();
  runner->mouseMove(kBand2X, 200);  // band 1: leaving never stops the drone
  runner->frame();
  EXPECT_TRUE(app().zoneSounds[2].getIsPlaying());
  while (app().zoneSounds[2].getIsPlaying() && Clock::now() - start < std::chrono::seconds(3))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  double took = std::chrono::duration<double>(Clock::now() - start).count();
  // Played whole, and not started again while hovered: that would have
  // ended it half a second or more later. The margin above is for a loaded
  // machine's slow frames and late sound thread.
  EXPECT_GT(took, droneSeconds - 0.02);
  EXPECT_LT(took, droneSeconds + 0.35);
  EXPECT_TRUE(app().zoneSounds[1].getIsPlaying());  // both can sound together

  // Ended while the pointer stays on a band: the next frame starts it again.
  runner->mouseMove(kBand2X, kBand2Y);
  runner->frame();
  EXPECT_TRUE(app().zoneSounds[2].getIsPlaying());
}

TEST_F(DroneBands, LevelStopsAtItsCapInsteadOfOverflowing) {
  runner->mouseMove(kBand2X, kBand2Y);
  runner->frame();
  zoneLevels[2] = (1 << 30) - 12;
  runner->frame(3);
  EXPECT_EQ(zoneLevels[2], 1 << 30);
  runner->mouseMove(0, 400);
  runner->frame();
  EXPECT_EQ(zoneLevels[2], (1 << 30) - 4);
}

TEST(DroneBandsMissingFile, MissingDroneIsLoggedAndItsBandStillBrightens) {
  std::string dir = makeTempDir();
  for (int n = 1; n <= 5; n++)
    if (n != 3) writeTone(dir + "/WeirdDroneyPan" + std::to_string(n) + ".wav", 0.4);
  ofSetDataPathRoot(dir);
  ofAppTestRunner runner(new testApp(), 1024, 768);
  testing::internal::CaptureStderr();
  runner.start();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[error] ofFmodSoundPlayer: Could not load sound file " + dir +
                     "/WeirdDroneyPan3.wav\n"),
            std::string::npos);
  runner.mouseMove(kBand2X, kBand2Y);
  runner.frame(3);
  EXPECT_EQ(zoneLevels[2], 24);
  EXPECT_FALSE(runner.app<testApp>().zoneSounds[2].getIsPlaying());
  runner.mouseMove(kBand2X, 650);
  runner.frame();
  EXPECT_TRUE(runner.app<testApp>().zoneSounds[4].getIsPlaying());
}

TEST_F(DroneBands, SpaceLaysTheBandsOutForTheNewWindowSize) {
  runner->key(' ');
  runner->frame();
  int h = runner->height();
  ASSERT_NE(h, 768);
  int y = (2 * h) / 5 + 1;  // first row of band 2 at the new height
  for (int k = 0; k < 5; k++) zoneLevels[k] = 0;
  runner->mouseMove(10, y);
  runner->frame();
  EXPECT_EQ(zoneLevels[2], 8);
}

TEST_F(DroneBands, RecordingKeysOpenAQuality256MovieAndCloseIt) {
  testing::internal::CaptureStdout();
  runner->key('c');  // before 'x': nothing
  EXPECT_FALSE(app().recording);
  runner->key('x');
  EXPECT_TRUE(app().movieSaver.isOpen);
  EXPECT_EQ(app().movieSaver.quality, 256);
  EXPECT_EQ(app().movieSaver.frameWidth, runner->width());
  runner->frame(3);
  runner->key('c');
  EXPECT_FALSE(app().movieSaver.isOpen);
  EXPECT_TRUE(app().recording);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::ifstream movie(dir + "/test.mov", std::ios::binary | std::ios::ate);
  EXPECT_GT(movie.tellg(), 0);
}
