// The video player against small generated movies, in a real GL window:
// loading and its failures, the frame due at the playing time, decoding
// ahead at 120 idles a second, starting over, drawing and the sound track.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "pixel_helpers.h"
#include "video_fixtures.h"

namespace {

const std::string kDir = "/tmp/video_player_tests_" + std::to_string(getpid());

// Draws one player stretched over a rectangle, as a program would.
class DrawApp : public ofBaseApp {
 public:
  ofVideoPlayer* player = nullptr;
  float x = 0, y = 0, w = 0, h = 0;
  void setup() override { ofBackground(0); }
  void update() override {
    if (player) player->idleMovie();
  }
  void draw() override {
    ofSetHexColor(0xFFFFFF);
    if (player) player->draw(x, y, w, h);
  }
};

class VideoPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    makeVideoFixtures(kDir);
    ofSetDataPathRoot(kDir + "/");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(kDir); }

  void SetUp() override {
    app = new DrawApp();
    runner = std::make_unique<ofAppTestRunner>(app, 200, 150);
    runner->start();
  }
  void TearDown() override { runner.reset(); }

  // Idles the player for the given time at about 120 calls a second,
  // noting the frame shown after each call.
  std::vector<int> idleFor(ofVideoPlayer& player, double seconds) {
    std::vector<int> shown;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      player.idleMovie();
      shown.push_back(player.getCurrentFrame());
      std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }
    return shown;
  }

  DrawApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

int greyOf(ofVideoPlayer& player) { return player.getPixels()[0]; }

TEST_F(VideoPlayerTest, MissingOrUndecodableFilesLeaveAnEmptyPlayerThatIgnoresCalls) {
  for (const char* name : {"nothere.mp4", "notamovie.mp4"}) {
    SCOPED_TRACE(name);
    ofVideoPlayer player;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.loadMovie(name));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[error]"), std::string::npos) << log;
    EXPECT_NE(log.find(name), std::string::npos) << log;
    EXPECT_FALSE(player.isLoaded());
    player.play();
    player.idleMovie();
    player.draw(0, 0, 100, 100);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.getCurrentFrame(), -1);
    EXPECT_EQ(player.getPixels(), nullptr);
  }
}

TEST_F(VideoPlayerTest, LoadedMovieShowsItsFirstFrameBeforePlaying) {
  ofVideoPlayer player;
  ASSERT_TRUE(player.loadMovie("count.mp4"));
  EXPECT_EQ(player.getWidth(), 64);
  EXPECT_EQ(player.getHeight(), 48);
  EXPECT_EQ(player.getTotalNumFrames(), 60);
  EXPECT_NEAR(player.getDuration(), 2.0, 0.05);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  player.idleMovie();
  EXPECT_EQ(player.getCurrentFrame(), 0);
  EXPECT_FALSE(player.isPlaying());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  player.idleMovie();
  EXPECT_EQ(player.getCurrentFrame(), 0) << "a movie that was not played does not advance";
}

// At 120 idles a second a 30 fps movie shows every frame in turn, each
// close to its time, and the pixels are those of that frame.
TEST_F(VideoPlayerTest, PlayingShowsEachFrameAtItsTime) {
  for (const char* name : {"count.mp4", "count_sound.mp4"}) {
    SCOPED_TRACE(name);
    ofVideoPlayer player;
    ASSERT_TRUE(player.loadMovie(name));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.play();
    auto start = std::chrono::steady_clock::now();
    int last = player.getCurrentFrame(), skipped = 0, late = 0;
    while (player.isPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
      player.idleMovie();
      double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      int frame = player.getCurrentFrame();
      ASSERT_GE(frame, last) << "frames never go back";
      if (frame > last + 1) skipped += frame - last - 1;
      if (frame >= 0 && std::abs(frame - t * 30) > 3) late++;  // 100 ms off
      if (frame != last && frame >= 0) {
        EXPECT_NEAR(greyOf(player), frame * 4, 3) << "frame " << frame;
      }
      last = frame;
      std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(last, 59);
    EXPECT_TRUE(player.getIsMovieDone());
    EXPECT_NEAR(took, 2.0, 0.25);
    EXPECT_LE(skipped, 3) << "decoding fell behind";
    EXPECT_LE(late, 3);
  }
}

TEST_F(VideoPlayerTest, PlayStartsOverFromTheFirstFrameWhetherPlayingOrFinished) {
  ofVideoPlayer player;
  ASSERT_TRUE(player.loadMovie("count_sound.mp4"));
  player.play();
  auto shown = idleFor(player, 0.7);
  ASSERT_GE(shown.back(), 15);
  player.play();  // while playing
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(player.getCurrentFrame(), 0);
  EXPECT_NEAR(greyOf(player), 0, 3);
  shown = idleFor(player, 0.5);
  EXPECT_LE(shown.back(), 18);
  EXPECT_GE(shown.back(), 10);

  idleFor(player, 2.0);  // to the end
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(player.getIsMovieDone());
  EXPECT_EQ(player.getCurrentFrame(), 59) << "a finished movie keeps its last frame";
  player.play();  // after the end
  EXPECT_TRUE(player.isPlaying());
  EXPECT_FALSE(player.getIsMovieDone());
  EXPECT_EQ(player.getCurrentFrame(), 0);
  shown = idleFor(player, 0.4);
  EXPECT_GE(shown.back(), 8);
}

TEST_F(VideoPlayerTest, StoppedPlayerHoldsItsFrameAndPlayStartsOver) {
  ofVideoPlayer player;
  ASSERT_TRUE(player.loadMovie("count.mp4"));
  player.play();
  idleFor(player, 0.5);
  player.stop();
  int held = player.getCurrentFrame();
  idleFor(player, 0.3);
  EXPECT_EQ(player.getCurrentFrame(), held);
  player.play();
  EXPECT_EQ(player.getCurrentFrame(), 0);
}

TEST_F(VideoPlayerTest, DrawStretchesTheFrameUprightIntoTheRectangle) {
  ofVideoPlayer player;
  ASSERT_TRUE(player.loadMovie("quadrants.mp4"));
  app->player = &player;
  app->x = 20;
  app->y = 30;
  app->w = 160;
  app->h = 100;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  runner->frame(2);
  struct Probe {
    int x, y;
    ofColor colour;
  } probes[] = {
      {40, 50, ofColor(255, 0, 0)},     {160, 50, ofColor(0, 255, 0)},
      {40, 110, ofColor(0, 0, 255)},    {160, 110, ofColor(255, 255, 255)},
      {10, 50, ofColor(0, 0, 0)},       {190, 110, ofColor(0, 0, 0)},
      {100, 20, ofColor(0, 0, 0)},      {100, 140, ofColor(0, 0, 0)},
  };
  for (const auto& p : probes) {
    ofColor c = runner->pixel(p.x, p.y);
    EXPECT_NEAR(c.r, p.colour.r, 12) << p.x << "," << p.y;
    EXPECT_NEAR(c.g, p.colour.g, 12) << p.x << "," << p.y;
    EXPECT_NEAR(c.b, p.colour.b, 12) << p.x << "," << p.y;
  }
  // The current colour tints the frame, as for any texture.
  ofSetHexColor(0x808080);
  player.draw(20, 30, 160, 100);
  ofColor tinted = runner->pixel(160, 110);
  EXPECT_NEAR(tinted.r, 128, 12);
}

// Three players as the viewing program holds them: loading all of them and
// playing one leaves the others at their first frame, and the others can
// be played later.
TEST_F(VideoPlayerTest, SeveralPlayersPlayIndependently) {
  ofVideoPlayer players[3];
  for (auto& p : players) ASSERT_TRUE(p.loadMovie("count_sound.mp4"));
  players[0].play();
  idleFor(players[0], 0.5);
  players[1].idleMovie();
  EXPECT_GE(players[0].getCurrentFrame(), 10);
  EXPECT_EQ(players[1].getCurrentFrame(), 0);
  players[1].play();
  idleFor(players[1], 0.3);
  EXPECT_GE(players[1].getCurrentFrame(), 6);
  EXPECT_LE(players[1].getCurrentFrame(), 12);
}

// A movie whose picture size changes at each new sequence header plays to
// its end: every frame is converted whole at the movie's size, in order.
TEST_F(VideoPlayerTest, PictureSizeChangesWithinTheMovieAreFollowed) {
  ofVideoPlayer player;
  ASSERT_TRUE(player.loadMovie("sizes.mp4"));
  ASSERT_EQ(player.getWidth(), 1024);
  ASSERT_EQ(player.getHeight(), 608);
  app->player = &player;
  app->w = 200;
  app->h = 150;
  auto colourOf = [&](int x, int y) {
    const unsigned char* p = player.getPixels() + (size_t(y) * 1024 + x) * 4;
    auto on = [](unsigned char v) { return v > 200 ? 1 : v < 50 ? 0 : 9; };
    return std::to_string(on(p[0])) + std::to_string(on(p[1])) + std::to_string(on(p[2]));
  };
  player.play();
  std::vector<std::string> segments;
  int last = -1;
  auto start = std::chrono::steady_clock::now();
  while (!player.getIsMovieDone() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    runner->frame();
    if (player.getCurrentFrame() != last) {
      last = player.getCurrentFrame();
      std::string colour = colourOf(512, 304);
      EXPECT_EQ(colourOf(0, 0), colour) << "frame " << last;
      EXPECT_EQ(colourOf(1023, 607), colour) << "frame " << last;
      if (segments.empty() || segments.back() != colour) segments.push_back(colour);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(8333));
  }
  EXPECT_TRUE(player.getIsMovieDone());
  EXPECT_EQ(last, 59);
  EXPECT_EQ(segments, (std::vector<std::string>{"100", "010", "001", "111"}));
  EXPECT_TRUE(near(runner->pixel(100, 75), ofColor(255, 255, 255), 10)) << "the last frame drawn";
  app->player = nullptr;
}

// Decoding ahead of a large picture stops at 96 MiB of decoded frames (at
// load, with the sound not yet read, where the read-ahead goes furthest),
// and the frames still come out one after another to the last.
TEST(VideoDecoder, ReadAheadOfLargePicturesIsBoundedInBytes) {
  makeVideoFixtures(kDir);
  const size_t bound = size_t(96) << 20, frameBytes = size_t(1920) * 1080 * 4;
  ofVideoDecoder decoder;
  std::string error;
  ASSERT_TRUE(decoder.open(kDir + "/large_sound.mp4", true, error)) << error;
  ASSERT_TRUE(decoder.hasSound());
  // Until the decoder's thread has stopped reading ahead.
  size_t held = 0;
  for (int still = 0, i = 0; still < 6 && i < 100; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t now = decoder.heldPictureBytes();
    still = now == held ? still + 1 : 0;
    held = now;
  }
  EXPECT_LE(held, bound);
  EXPECT_GE(held, 4 * frameBytes) << "it reads ahead";
  ofVideoFrame frame;
  int64_t expected = 0;
  std::vector<int16_t> sound(4096 * 2);
  int64_t position = 0;
  while (!decoder.videoDrained()) {
    decoder.readSound(sound.data(), 4096, position);
    if (decoder.waitForFrame(1000) && decoder.takeNextFrame(frame)) {
      ASSERT_EQ(frame.index, expected++);
      ASSERT_EQ(frame.rgba.size(), frameBytes);
    }
    EXPECT_LE(decoder.heldPictureBytes(), bound);
  }
  EXPECT_EQ(expected, 60);
}

}  // namespace
