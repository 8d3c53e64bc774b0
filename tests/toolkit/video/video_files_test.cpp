// Movies as studies bring them, made by the ffmpeg command line: pieces of
// MPEG-TS joined with their clocks starting over, a picture wider than the
// card's texture limit, Motion-JPEG as the suite records it, and damaged
// files. Each plays on, and what went wrong is one log line naming the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "ofVideoSoundOut.h"
#include "video_fixtures.h"

namespace {

const std::string kDir = "/tmp/video_files_tests_" + std::to_string(getpid());

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

class DrawApp : public ofBaseApp {
 public:
  ofVideoPlayer* player = nullptr;
  void update() override {
    if (player) player->idleMovie();
  }
  void draw() override {
    ofSetHexColor(0xFFFFFF);
    if (player) player->draw(0, 0, 200, 100);
  }
};

class VideoFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::create_directories(kDir);
    ofSetDataPathRoot(kDir + "/");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(kDir); }
  void SetUp() override {
    app = new DrawApp();
    runner = std::make_unique<ofAppTestRunner>(app, 200, 100);
    runner->start();
    // The sound output's own notice (no card here) comes once, before.
    ofVideoSoundContext();
  }
  void TearDown() override {
    app->player = nullptr;
    runner.reset();
  }

  // Plays the movie to its end (at most limit seconds) at about 120 frames
  // a second; returns the first byte of each new frame shown.
  std::vector<int> playThrough(ofVideoPlayer& player, double limit) {
    std::vector<int> shown;
    app->player = &player;
    player.play();
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!player.getIsMovieDone() && std::chrono::steady_clock::now() < end) {
      runner->frame();
      if (player.isFrameNew()) shown.push_back(player.getPixels()[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }
    return shown;
  }

  DrawApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

// Three one-second pieces, the first two with their clocks from the same
// start (a jump back), the third 100 s later (a jump forward): the picture
// keeps changing to the end of the third, in about three seconds, with one
// warning naming the file.
TEST_F(VideoFiles, JoinedTransportStreamPlaysOnAcrossItsClockJumps) {
  std::string pieces;
  for (int i = 0; i < 3; i++) {
    std::string piece = kDir + "/piece" + std::to_string(i) + ".ts";
    run("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"color=c=black:s=64x48:r=30:d=1,format=gray,"
        "geq=lum='(N+" + std::to_string(30 * i) + ")*2.5'\" -f lavfi -i sine=f=440:d=1 "
        "-c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv444p -c:a mp2 -output_ts_offset " +
        (i == 2 ? "100" : "0") + " -f mpegts '" + piece + "'");
    pieces += " '" + piece + "'";
  }
  run("cat" + pieces + " > '" + kDir + "/joined.ts'");
  ofVideoPlayer player;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.loadMovie("joined.ts"));
  auto start = std::chrono::steady_clock::now();
  std::vector<int> shown = playThrough(player, 10);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto log = linesOf(testing::internal::GetCapturedStderr());
  EXPECT_TRUE(player.getIsMovieDone());
  ASSERT_FALSE(shown.empty());
  EXPECT_GE(shown.back(), 89 * 2.5 - 4) << "the last frame of the third piece";
  // Greys only rise: every piece after the one before.
  for (size_t i = 1; i < shown.size(); i++) ASSERT_GE(shown[i], shown[i - 1] - 3) << "frame " << i;
  EXPECT_GE(shown.size(), 60u) << "the picture kept changing";
  EXPECT_NEAR(seconds, 3.0, 0.6);
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_NE(log[0].find("[warning] ofVideoPlayer: the timestamps of \"" + kDir + "/joined.ts\" jump back"),
            std::string::npos)
      << log[0];
}

// 16400 pixels wide: one warning for the video, and frames that come out
// scaled to the limit and are drawn as a whole.
TEST_F(VideoFiles, VideoBeyondTheTextureLimitWarnsOnceAndIsDrawnWhole) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &limit);
  if (limit >= 16400) GTEST_SKIP() << "this card takes textures of " << limit;
  run("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"color=c=red:s=16400x32:r=30:d=1,"
      "drawbox=x=8200:y=0:w=8200:h=32:c=blue:t=fill\" -c:v mjpeg -q:v 3 -pix_fmt yuvj420p '" +
      kDir + "/wide.mov'");
  ofVideoPlayer player;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.loadMovie("wide.mov"));
  std::vector<int> shown = playThrough(player, 5);
  auto log = linesOf(testing::internal::GetCapturedStderr());
  EXPECT_GE(shown.size(), 25u);
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_EQ(log[0], "[warning] ofVideoPlayer: \"" + kDir + "/wide.mov\" is 16400 x 32 pixels, beyond the "
                    "graphics card's texture limit of " + std::to_string(limit) +
                    "; its frames are scaled down to " + std::to_string(limit) + " x 32");
  EXPECT_EQ(player.getWidth(), 16400);
  ofColor left = runner->pixel(20, 50), right = runner->pixel(180, 50);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 60);
}

// Motion-JPEG in full range, as the recorder writes its movies: no line at
// all while it plays, and its greys kept (read as video range, 200 would
// show as 214).
TEST_F(VideoFiles, MotionJpegPlaysSilentlyWithItsFullRange) {
  run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0xC8C8C8:s=320x240:r=30:d=1 "
      "-c:v mjpeg -q:v 2 -pix_fmt yuvj420p '" + kDir + "/recorded.mov'");
  ofVideoPlayer player;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.loadMovie("recorded.mov"));
  std::vector<int> shown = playThrough(player, 5);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_GE(shown.size(), 25u);
  EXPECT_EQ(log, "");
  for (int grey : shown) ASSERT_NEAR(grey, 200, 4);
}

// Damaged files, each played to its end: one line names the file and gives
// FFmpeg's reason, and the picture still plays.
TEST_F(VideoFiles, DamageIsOneLineNamingTheFile) {
  // Cut at two thirds, its index at the front.
  run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=160x120:r=30:d=2 -c:v libx264 -preset "
      "ultrafast -pix_fmt yuv420p -movflags +faststart '" + kDir + "/whole.mp4' && head -c $(( $(stat -c %s '" +
      kDir + "/whole.mp4') * 2 / 3 )) '" + kDir + "/whole.mp4' > '" + kDir + "/cut.mp4'");
  // A sound track whose codec no decoder knows (its tag overwritten).
  run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=160x120:r=30:d=1 -f lavfi -i sine=d=1 "
      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le -f mov '" + kDir + "/sound.mov' && "
      "python3 -c \"import sys; p=sys.argv[1]; d=open(p,'rb').read(); assert d.count(b'sowt')==1; "
      "open(sys.argv[2],'wb').write(d.replace(b'sowt', b'qqqq'))\" '" + kDir + "/sound.mov' '" + kDir +
      "/unknown_sound.mov'");
  struct Case {
    std::string file, says;
    int minFrames;
  } cases[] = {
      {"cut.mp4", "is damaged or could not be read: ", 20},
      {"unknown_sound.mov", "the sound track of \"" + kDir + "/unknown_sound.mov\" cannot be played: no decoder", 25},
  };
  for (const Case& c : cases) {
    ofVideoPlayer player;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(player.loadMovie(c.file));
    std::vector<int> shown = playThrough(player, 5);
    auto log = linesOf(testing::internal::GetCapturedStderr());
    EXPECT_GE(int(shown.size()), c.minFrames) << c.file;
    ASSERT_EQ(log.size(), 1u) << c.file << ":\n" << joined(log);
    EXPECT_NE(log[0].find("\"" + kDir + "/" + c.file + "\""), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(c.says), std::string::npos) << log[0];
  }
}

// The file overwritten in place while it plays: one line naming it.
TEST_F(VideoFiles, FileReplacedWhilePlayingIsOneLineNamingIt) {
  run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=320x240:r=30:d=3 -c:v libx264 -preset "
      "ultrafast -pix_fmt yuv420p '" + kDir + "/replaced.mp4'");
  ofVideoPlayer player;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.loadMovie("replaced.mp4"));
  app->player = &player;
  player.play();
  for (int i = 0; i < 30; i++) {
    runner->frame();
    std::this_thread::sleep_for(std::chrono::microseconds(8333));
  }
  {
    // Same size, other bytes: what the decoder reads from here on is not
    // the movie it opened.
    auto size = std::filesystem::file_size(kDir + "/replaced.mp4");
    std::fstream file(kDir + "/replaced.mp4", std::ios::in | std::ios::out | std::ios::binary);
    std::string noise(size, '\0');
    for (size_t i = 0; i < size; i++) noise[i] = char(i * 7919 % 251);
    file.write(noise.data(), std::streamsize(size));
  }
  playThrough(player, 6);
  auto log = linesOf(testing::internal::GetCapturedStderr());
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_NE(log[0].find("ofVideoPlayer: \"" + kDir + "/replaced.mp4\""), std::string::npos) << log[0];
}

}  // namespace
