// zone_reveal driven through the test runner: zones from the pointer, the
// throttled trigger, and the back picture with the zone's letter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gaze_test_support.h"
#include "ofAppTestRunner.h"
#include "testApp.h"

using namespace oscbytes;

namespace {

// Drives the app frame by frame with pointer moves, gaze messages and keys, then checks its zone,
// console lines, pixels and movie. The tests share one sample data folder, which a script fills on
// first use and which is removed when the suite ends; the fixture starts a fresh app on it for
// each test. Timing is counted in updates: the first message is taken in update 11 and the next
// chance comes eleven updates later, so a test must place its sends by update number.
std::string sampleData() {
  static std::string dir;
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() /
           ("zone_reveal_data_" + std::to_string(getpid()))).string();
    std::string command = "bash " SUITE_SOURCE_DIR "/tools/data/zone_reveal.sh " + dir;
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  }
  return dir;
}

struct ZoneReveal : testing::Test {
  testApp* app;
  std::unique_ptr<ofAppTestRunner> runner;
  void SetUp() override {
    // The data root is set before the app exists, so that what it loads on starting comes from the
    // sample folder.
    ofSetDataPathRoot(sampleData());
    app = new testApp();
    runner = std::make_unique<ofAppTestRunner>(app, 1024, 768);
    // Starting runs no update: the first frame a test asks for is update 1, which the throttle
    // counts below rely on.
    runner->start();
    ASSERT_TRUE(app->oscReceiver.isListening()) << "UDP port 12345 is held by another process";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(sampleData()); }
  void send(const std::string& d) { sendAndWait(app->oscReceiver, d); }
  void send(const std::vector<std::string>& d) { sendAndWait(app->oscReceiver, d); }
  // Returns what those n frames print and nothing from before them. Calls must not be nested,
  // since GoogleTest allows one stdout capture at a time.
  std::string framesOutput(int n) {
    testing::internal::CaptureStdout();
    runner->frame(n);
    return testing::internal::GetCapturedStdout();
  }
  // Opens the throttle (it first opens in update 11) with the given trigger.
  void reveal(int trigger) {
    // Needs updateCount to be at most 10. From 0 it runs ten frames, so the message is waiting
    // when update 11 runs.
    runner->frame(10 - app->updateCount);
    send(gaze(0, 0, trigger, 0));
    runner->frame(1);
  }
};

struct Box {
  // The edges start inverted so that the first dark pixel sets all four; right stays -1 when there
  // is none.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  std::vector<bool> mask;
};

Box blackInk(ofAppTestRunner& r) {
  Box b;
  auto px = r.pixels();
  b.mask.resize(px.size() / 3);
  for (int y = 0; y < r.height(); y++)
    for (int x = 0; x < r.width(); x++) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * r.width() + x) * 3];
      if (p[0] > 60 || p[1] > 60 || p[2] > 60) continue;
      b.mask[y * r.width() + x] = true;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

}  // namespace

TEST_F(ZoneReveal, ZoneFollowsThePointerAndBordersKeepIt) {
  struct Step { int x; int zone; };
  // 341 and 682 are the borders and belong to no zone, so the result there depends on the step
  // before: 341 gives 1 after 340, 3 after 682 and 2 after 500.
  const Step steps[] = {{100, 1}, {340, 1}, {341, 1}, {342, 2}, {681, 2}, {682, 2},
                        {683, 3}, {1000, 3}, {682, 3}, {341, 3}, {340, 1}, {500, 2}, {341, 2}};
  for (const Step& s : steps) {
    runner->mouseMove(s.x, 300);
    EXPECT_EQ(framesOutput(1), std::to_string(s.zone) + "\n") << "x = " << s.x;
    EXPECT_EQ(app->currentZone, s.zone) << "x = " << s.x;
  }
}

TEST_F(ZoneReveal, FirstFrameIsZoneOneAndShowsTheFrontPicture) {
  EXPECT_EQ(framesOutput(1), "1\n");
  // The sample front picture's first third is (217, 230, 242), stretched
  // over the window untinted.
  ofColor c = runner->pixel(100, 400);
  EXPECT_NEAR(c.r, 217, 2);
  EXPECT_NEAR(c.g, 230, 2);
  EXPECT_NEAR(c.b, 242, 2);
}

TEST_F(ZoneReveal, ThrottleTakesTheOldestMessageOncePerElevenUpdates) {
  send(gaze(0, 0, 5, 0));
  runner->frame(1);  // update 1: dropped unread
  EXPECT_EQ(app->gazeTrigger, 0);
  runner->frame(9);
  // Ten updates have run, so these three wait for update 11. The 7 is used, and the 8 and 9 are
  // discarded with it, as the empty queue below shows.
  send(std::vector<std::string>{gaze(0, 0, 7, 0), gaze(0, 0, 8, 0), gaze(0, 0, 9, 0)});
  EXPECT_EQ(framesOutput(1), " a: 7\n");  // update 11: the oldest of three
  EXPECT_EQ(app->gazeTrigger, 7);
  EXPECT_FALSE(app->oscReceiver.hasWaitingMessages());
  for (int update = 12; update <= 21; update++) {
    // A 0 taken in one of these ten updates would replace the 7.
    send(gaze(0, 0, 0, 0));
    runner->frame(1);
    EXPECT_EQ(app->gazeTrigger, 7) << update;
  }
  send(std::vector<std::string>{message("/regard/position", {I(1), I(2)}), gaze(0, 0, 3, 0)});
  EXPECT_EQ(framesOutput(1), " a: 0\n1\n");  // update 22: no argument 2 reads 0
  EXPECT_EQ(app->lastHandledUpdate, 22);
}

TEST_F(ZoneReveal, AnotherAddressClosesTheThrottleToo) {
  runner->frame(10);
  // Its argument 2 is 1, so the trigger would change if the address were not looked at.
  send(message("/regard/other", {I(1), I(1), I(1), I(1)}));
  runner->frame(1);
  EXPECT_EQ(app->lastHandledUpdate, 11);
  for (int update = 12; update <= 21; update++) {
    send(gaze(0, 0, 1, 0));
    runner->frame(1);
  }
  EXPECT_EQ(app->gazeTrigger, 0);
  send(gaze(0, 0, 1, 0));
  runner->frame(1);
  EXPECT_EQ(app->gazeTrigger, 1);
}

TEST_F(ZoneReveal, RevealShowsTheBackPictureWithTheZoneLetterOnItsBaseline) {
  std::vector<std::vector<bool>> masks;
  for (int zone : {1, 2, 3}) {
    if (zone > 1) {  // a fresh program for each zone
      // The old runner goes before SetUp makes the next one, because both programs would want the
      // same UDP port.
      runner.reset();
      SetUp();
    }
    // Gives x = 141, 482 and 823, one inside each zone. The move must come before the reveal,
    // after which the pointer is ignored.
    runner->mouseMove(zone * 341 - 200, 300);
    reveal(1);
    EXPECT_EQ(framesOutput(1), "");  // nothing on the console in reveal mode
    Box ink = blackInk(*runner);
    ASSERT_GE(ink.right, 0) << zone;
    // On the baseline y = 400; the round C overshoots it a little.
    EXPECT_NEAR(ink.bottom, 399, zone == 3 ? 8 : 1) << zone;
    EXPECT_GE(ink.left, 312) << zone;             // starts at x = 312
    EXPECT_LT(ink.left, 312 + 60) << zone;        // less the side bearing
    EXPECT_GT(ink.bottom - ink.top, 250) << zone;  // 420-point capital
    masks.push_back(ink.mask);
    // The back picture around it (its top is #fff8d0).
    ofColor c = runner->pixel(20, 2);
    EXPECT_NEAR(c.r, 255, 3);
    EXPECT_NEAR(c.g, 248, 3);
    EXPECT_NEAR(c.b, 208, 4);
  }
  // The position checks above could pass with the same letter three times; the masks show that it
  // changes with the zone.
  EXPECT_NE(masks[0], masks[1]);
  EXPECT_NE(masks[1], masks[2]);
  EXPECT_NE(masks[0], masks[2]);
}

TEST_F(ZoneReveal, PointerIsIgnoredWhileRevealedAndFollowedAgainAfter) {
  runner->mouseMove(500, 300);
  reveal(1);
  runner->mouseMove(900, 300);
  runner->frame(5);
  EXPECT_EQ(app->currentZone, 2);
  runner->frame(5);  // update 21
  send(gaze(0, 0, 0, 0));
  EXPECT_EQ(framesOutput(1), " a: 0\n3\n");  // front again, zone from the pointer
  EXPECT_EQ(app->currentZone, 3);
}

TEST_F(ZoneReveal, RecordingKeysWriteTheWindowIntoTestMov) {
  runner->frame(1);
  runner->key('x');
  // These four frames are the ones the movie must hold; the frame run after 'c' must not become a
  // fifth.
  runner->frame(4);
  runner->key('c');
  runner->frame(1);
  runner.reset();
  std::string movie = sampleData() + "/test.mov";
  std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + movie;
  FILE* out = popen(probe.c_str(), "r");
  char line[256] = "";
  ASSERT_TRUE(out && fgets(line, sizeof line, out)) << probe;
  pclose(out);
  EXPECT_EQ(std::string(line), "mjpeg,1024,768,4\n");
  // The folder is shared with the other tests, so the movie is not left in it.
  std::filesystem::remove(movie);
}
