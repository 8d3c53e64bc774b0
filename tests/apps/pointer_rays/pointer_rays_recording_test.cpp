// Recording from a real program: pointer_rays driven through the test
// runner, recording into its built data folder as it is, its "test.mov" read
// back and compared with the window's pixels.
#include <gtest/gtest.h>

#include "built_data_folder.h"
#include "movie_probe.h"
#include "ofAppTestRunner.h"
#include "testApp.h"

namespace {
class PointerRaysRecording : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.exists()) << "the build made no data folder " << data.path();
    ofSetDataPathRoot(data.path());
  }
  void TearDown() override { ofSetDataPathRoot(""); }
  std::string movie() const { return data.movie(); }
  BuiltDataFolder data{"pointer_rays"};
};

bool isCyan(const ofColor& c) { return c.r < 40 && c.g > 215 && c.b > 215; }

// Cyan pixels of row y between x0 and x1: the width of a vertical line.
int cyanRun(const ofAppTestRunner& r, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x <= x1; x++) n += isCyan(r.pixel(x, y));
  return n;
}
}  // namespace

TEST_F(PointerRaysRecording, EachUpdateAppendsTheWindowAsItWasThen) {
  ofAppTestRunner r(new testApp(), 1024, 768);
  r.frame(2);
  testing::internal::CaptureStdout();
  r.key('x');
  std::vector<std::vector<unsigned char>> shots;
  for (int i = 0; i < 10; i++) {
    r.mouseMove(300 + 25 * i, 200 + 15 * i);
    shots.push_back(r.pixels());  // what the next update copies
    r.frame();
  }
  r.key('c');
  r.frame(3);  // copying goes on after 'c'; the closed recorder ignores it
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  auto stream = probeStream(movie());
  EXPECT_EQ(stream["codec_tag_string"], "jpeg");
  EXPECT_EQ(stream["width"], "1024");
  EXPECT_EQ(stream["height"], "768");
  EXPECT_EQ(stream["time_base"], "1/600");
  EXPECT_EQ(stream["nb_frames"], "10");
  EXPECT_EQ(stream["duration_ts"], "200");
  auto frames = decodeFrames(movie(), 1024, 768);
  ASSERT_EQ(frames.size(), shots.size());
  for (size_t i = 0; i < frames.size(); i++) {
    EXPECT_GE(psnr(frames[i], shots[i]), 30) << "frame " << i;
    // Rays jitter every frame: a frame matches its own moment only.
    if (i > 0) {
      EXPECT_LT(psnr(frames[i], shots[i - 1]), psnr(frames[i], shots[i])) << i;
    }
  }
}

TEST_F(PointerRaysRecording, MarkerFollowsThePreviousPointerFromTheFirstX) {
  ofAppTestRunner r(new testApp(), 1024, 768);
  r.frame(2);
  r.mouseMove(500, 400);  // not recording: no marker
  EXPECT_EQ(cyanRun(r, 100, 480, 520), 0);
  r.frame();

  r.key('c');  // 'c' before 'x' does nothing
  EXPECT_FALSE(fileExists(movie()));
  EXPECT_FALSE(r.app<testApp>().recording);

  r.key('x');
  r.mouseMove(700, 300);  // drawn at (500, 400), the previous event's place
  EXPECT_EQ(cyanRun(r, 100, 480, 520), 2);
  EXPECT_TRUE(isCyan(r.pixel(100, 400)));
  EXPECT_FALSE(isCyan(r.pixel(700, 100)));
  r.frame();

  r.key('c');
  r.mouseMove(650, 250);  // still drawn after 'c', at (700, 300)
  EXPECT_EQ(cyanRun(r, 100, 680, 720), 2);
  EXPECT_TRUE(isCyan(r.pixel(100, 300)));
}

TEST_F(PointerRaysRecording, FirstMarkerBeforeAnyPointerEventIsAtTheOrigin) {
  ofAppTestRunner r(new testApp(), 1024, 768);
  r.frame(2);
  r.key('x');
  r.mouseMove(600, 500);
  EXPECT_TRUE(isCyan(r.pixel(0, 384)));
  EXPECT_TRUE(isCyan(r.pixel(512, 0)));
  EXPECT_FALSE(isCyan(r.pixel(600, 100)));
}

TEST_F(PointerRaysRecording, EveryXStartsAMovieThatReplacesTheLast) {
  ofAppTestRunner r(new testApp(), 1024, 768);
  r.frame();
  r.key('x');
  r.frame(5);
  r.key('c');
  EXPECT_EQ(probeStream(movie())["nb_frames"], "5");
  r.key('x');
  r.frame(3);
  r.key('c');
  r.key('c');  // a second 'c' does nothing
  EXPECT_EQ(probeStream(movie())["nb_frames"], "3");

  // 'x' over a running movie: it is finished, then replaced.
  r.key('x');
  r.frame(4);
  r.key('x');
  r.frame(2);
  r.key('c');
  EXPECT_EQ(probeStream(movie())["nb_frames"], "2");
}

TEST_F(PointerRaysRecording, QuittingWhileRecordingLeavesAPlayableMovie) {
  ofAppTestRunner r(new testApp(), 1024, 768);
  r.frame();
  r.key('x');
  r.frame(7);
  r.key(OF_KEY_ESC);
  EXPECT_TRUE(r.exitRequested());
  r.finish();  // the main loop's teardown: the app is destroyed
  auto stream = probeStream(movie());
  EXPECT_EQ(stream["nb_frames"], "7");
  EXPECT_EQ(stream["duration_ts"], "140");
}

TEST_F(PointerRaysRecording, FullScreenAfterXKeepsOneFramePerGrabAtTheMovieSize) {
  ofAppTestRunner r(new testApp(), 800, 600);
  r.frame();
  r.key('x');
  r.frame(3);
  r.key(' ');
  for (int i = 0; i < 50 && r.width() == 800; i++) r.frame();
  ASSERT_NE(r.width(), 800) << "the window did not change size";
  r.frame(2);
  // A marker at the full-screen window's centre, copied by the next update.
  int w = r.width(), h = r.height();
  r.mouseMove(w / 2, h / 2);
  r.mouseMove(w / 2 + 200, h / 2 + 200);
  r.frame();
  r.key('c');
  auto stream = probeStream(movie());
  EXPECT_EQ(stream["width"], "800");
  EXPECT_EQ(stream["height"], "600");
  EXPECT_GE(std::stoi(stream["nb_frames"]), 3 + 3);

  // Scaled, the whole window fits the movie: the centre stays the centre.
  auto frames = decodeFrames(movie(), 800, 600);
  ASSERT_FALSE(frames.empty());
  const std::vector<unsigned char>& last = frames.back();
  auto cyanness = [&](int x, int y) {
    const unsigned char* p = &last[(static_cast<size_t>(y) * 800 + x) * 3];
    return p[1] - p[0];
  };
  int vertical = 0, horizontal = 0;
  for (int d = -4; d <= 4; d++) {
    vertical = std::max(vertical, cyanness(400 + d, 100));
    horizontal = std::max(horizontal, cyanness(100, 300 + d));
  }
  EXPECT_GT(vertical, 30);
  EXPECT_GT(horizontal, 30);
  EXPECT_LT(cyanness(300, 100), 15);
}
