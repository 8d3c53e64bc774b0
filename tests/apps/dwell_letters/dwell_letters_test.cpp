// dwell_letters driven frame by frame: the dwell cycle and its trigger
// latch, the red squares, hit-area edges, and the disc label taken from the
// pointer's history when it reaches the mark.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "ofAppTestRunner.h"
#include "sound_files.h"
#include "testApp.h"

extern int zoneLevels[4];
extern bool zoneArmed[4];

namespace {

class DwellLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    std::string type = dir + "/type";
    ASSERT_EQ(mkdir(type.c_str(), 0755), 0);
    std::string copy =
        "cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " + type + "/verdana.ttf";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ofSetDataPathRoot(dir);
    runner = std::make_unique<ofAppTestRunner>(new testApp(), 1024, 768);
    runner->start();
  }
  testApp& app() { return runner->app<testApp>(); }

  std::string dir;
  std::unique_ptr<ofAppTestRunner> runner;
};

const ofColor kRed(255, 0, 0);

}  // namespace

TEST_F(DwellLetters, NothingRisesBeforeThePointerMoves) {
  runner->frame(5);
  for (int z = 0; z < 4; z++) EXPECT_EQ(zoneLevels[z], 150);
  EXPECT_EQ(runner->pixel(100, 100), ofColor(150, 150, 150));
  EXPECT_EQ(runner->pixel(700, 700), ofColor(150, 150, 150));
  EXPECT_EQ(runner->pixel(520, 520), ofColor(0, 0, 0));  // beside the disc
}

TEST_F(DwellLetters, RestingInsideTriggersOnThe35thFrameThenCycles) {
  runner->mouseMove(100, 100);
  for (int frame = 1; frame <= 34; frame++) {
    runner->frame();
    ASSERT_EQ(zoneLevels[0], 150 + 3 * frame);
    ASSERT_FALSE(app().zoneHit[0]);
  }
  runner->frame();
  EXPECT_EQ(zoneLevels[0], 255);
  EXPECT_TRUE(app().zoneHit[0]);
  EXPECT_TRUE(zoneArmed[0]);
  EXPECT_EQ(runner->pixel(100, 100), ofColor(252, 252, 252));  // drawn before the step
  runner->frame();
  EXPECT_EQ(runner->pixel(100, 100), kRed);

  // Down 2 past 254 (clearing the latch), up 3 otherwise.
  const int cycle[] = {253, 256, 254, 257, 255, 253, 256};
  const bool armed[] = {false, true, false, true, false, false, true};
  // The frame above already stepped 255 -> 253.
  EXPECT_EQ(zoneLevels[0], cycle[0]);
  for (int i = 1; i < 7; i++) {
    runner->frame();
    EXPECT_EQ(zoneLevels[0], cycle[i]) << i;
    EXPECT_EQ(zoneArmed[0], armed[i]) << i;
  }
  for (int z = 1; z < 4; z++) EXPECT_EQ(zoneLevels[z], 150);
}

TEST_F(DwellLetters, FromTheLowerRestItTakes36Frames) {
  runner->mouseMove(600, 100);  // C
  runner->frame(35);
  ASSERT_EQ(zoneLevels[2], 255);
  runner->mouseMove(1000, 700);  // outside every zone
  runner->frame(60);
  EXPECT_EQ(zoneLevels[2], 149);
  EXPECT_FALSE(zoneArmed[2]);
  EXPECT_EQ(runner->pixel(600, 100), kRed);  // the red square stays
  runner->mouseMove(600, 100);
  runner->frame(35);
  EXPECT_EQ(zoneLevels[2], 254);
  EXPECT_FALSE(zoneArmed[2]);
  runner->frame();
  EXPECT_EQ(zoneLevels[2], 257);
  EXPECT_TRUE(zoneArmed[2]);
}

TEST_F(DwellLetters, HitAreasAreStrictlyInsideTheirSquares) {
  struct Case {
    int x, y, zone;  // -1: none
  } cases[] = {
      {50, 200, -1},  {450, 200, -1}, {200, 50, -1},  {200, 450, -1}, {51, 51, 0},
      {449, 449, 0},  {100, 600, 1},  {200, 900, -1}, {600, 300, 2},  {900, 300, -1},
      {550, 550, 3},  {500, 700, -1}, {899, 899, 3},  {475, 475, -1},
  };
  for (const Case& c : cases) {
    for (int z = 0; z < 4; z++) zoneLevels[z] = 150;
    runner->mouseMove(c.x, c.y);
    runner->frame();
    for (int z = 0; z < 4; z++)
      EXPECT_EQ(zoneLevels[z], z == c.zone ? 153 : 150) << c.x << "," << c.y << " zone " << z;
  }
}

TEST_F(DwellLetters, DiscTriggersFromItsCornerAndItsRedSquareCoversIt) {
  runner->mouseMove(550, 550);  // outside the drawn disc, inside its area
  runner->frame(36);
  EXPECT_TRUE(app().zoneHit[3]);
  EXPECT_EQ(runner->pixel(520, 520), kRed);
  EXPECT_EQ(runner->pixel(700, 700), kRed);
}

TEST_F(DwellLetters, LabelNamesTheZoneOfTwoEventsBeforeTheMark) {
  struct Case {
    int x, y;
    const char* label;
  } cases[] = {{100, 100, "A"}, {100, 600, "B"}, {600, 100, "C"}, {600, 600, ":)"}};
  for (const Case& c : cases) {
    runner->mouseMove(c.x, c.y);     // p1
    runner->mouseMove(980, 20);      // p2, in no zone
    runner->mouseMove(1000, 740);    // p3
    runner->key('a');                // the mark at p3
    EXPECT_EQ(app().markedMouseX, 1000);
    runner->mouseMove(10, 10);       // p4 finds the pointer at the mark
    EXPECT_EQ(app().discLabel, c.label);
  }
  // Events that do not find the mark leave the label as it is.
  runner->mouseMove(100, 100);
  runner->mouseMove(20, 20);
  runner->mouseMove(30, 30);
  EXPECT_EQ(app().discLabel, ":)");
}

TEST_F(DwellLetters, MarkReachedAgainLabelsFromTheOlderPosition) {
  runner->mouseMove(1000, 740);
  runner->key('a');
  runner->mouseMove(100, 600);  // p1 in B
  runner->mouseMove(980, 20);   // p2
  runner->mouseMove(1000, 740); // p3 at the mark
  EXPECT_EQ(app().discLabel, "");
  runner->mouseMove(5, 5);      // p4 compares p3 with the mark
  EXPECT_EQ(app().discLabel, "B");
}

TEST_F(DwellLetters, OlderZoneAbove254LeavesTheLabel) {
  runner->mouseMove(100, 100);
  runner->mouseMove(980, 20);
  runner->mouseMove(1000, 740);
  runner->key('a');
  zoneLevels[0] = 255;
  runner->mouseMove(10, 10);
  EXPECT_EQ(app().discLabel, "");
  zoneLevels[0] = 254;
  runner->mouseMove(100, 100);
  runner->mouseMove(980, 20);
  runner->mouseMove(1000, 740);
  runner->mouseMove(10, 10);
  EXPECT_EQ(app().discLabel, "A");
}

TEST_F(DwellLetters, LettersAreDrawnInGrey) {
  runner->frame();
  // Some pixel of the "A" glyph is the text grey over the square's grey.
  auto pixels = runner->pixels();
  int found = 0;
  for (int y = 150; y < 310; y++)
    for (int x = 190; x < 320; x++) {
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * runner->width() + x) * 3];
      if (p[0] == 126 && p[1] == 126 && p[2] == 126) found++;
    }
  EXPECT_GT(found, 100);
}

TEST(DwellLettersMissingFont, MissingFontLogsAtEveryTextAndTheZonesStillWork) {
  std::string dir = makeTempDir();
  ofSetDataPathRoot(dir);
  ofAppTestRunner runner(new testApp(), 1024, 768);
  runner.start();
  runner.mouseMove(100, 100);
  testing::internal::CaptureStderr();
  runner.frame();
  std::string log = testing::internal::GetCapturedStderr();
  size_t count = 0;
  for (size_t at = log.find("font not allocated"); at != std::string::npos;
       at = log.find("font not allocated", at + 1))
    count++;
  EXPECT_EQ(count, 4u) << log;
  runner.frame(34);
  EXPECT_TRUE(runner.app<testApp>().zoneHit[0]);
}
