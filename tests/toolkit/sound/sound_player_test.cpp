// Sound players: loading, the exact failure line, playing for the file's
// length, restarting, stopping, and the queue of pushed sound.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "ofSoundPlayer.h"
#include "ofSoundTestSupport.h"
#include "ofUtils.h"
#include "sound_files.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the sound player and its queue in real time and checks what they report against a steady
// clock, so lengths are compared with a tolerance. Each fixture test gets a new folder as data
// path, set before any load because sounds are loaded by bare file name. Tests write a tone there,
// load it, then poll getIsPlaying(), mostly through playedFor(). The queue test pushes samples
// directly and needs no folder.
class SoundPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    ofSetDataPathRoot(dir + "/");
  }
  std::string dir;
};

// Seconds from play() until the player stops reporting playing.
double playedFor(ofSoundPlayer& player, double limit = 5) {
  auto start = Clock::now();
  player.play();
  while (player.getIsPlaying()) {
    std::this_thread::sleep_for(5ms);
    // A player that never stops would hang the test; leaving here returns a time just over the
    // limit, which the callers' length checks reject.
    if (std::chrono::duration<double>(Clock::now() - start).count() > limit) break;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST_F(SoundPlayer, FileThatCannotBeLoadedLogsItsNameAndNeverPlays) {
  std::ofstream(dir + "/notsound.wav") << "this is not a sound file";
  for (std::string name : {"missing.wav", "notsound.wav"}) {
    ofSoundPlayer player;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.loadSound(name, false));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[error] ofFmodSoundPlayer: Could not load sound file " + dir + "/" + name +
                       "\n");
    player.play();
    EXPECT_FALSE(player.getIsPlaying()) << name;
  }
}

TEST_F(SoundPlayer, FailedReloadEmptiesAPlayerThatHadASound) {
  writeTone(dir + "/tone.wav", 1.0);
  ofSoundPlayer player;
  ASSERT_TRUE(player.loadSound("tone.wav"));
  player.play();
  EXPECT_TRUE(player.getIsPlaying());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(player.loadSound("missing.wav"));
  // The text is dropped, but the call is needed to end the capture and give stderr back.
  testing::internal::GetCapturedStderr();
  // The tone lasts a second, so it could not have run out by itself yet: the failed load ended it.
  EXPECT_FALSE(player.getIsPlaying());
  player.play();
  EXPECT_FALSE(player.getIsPlaying());
}

// Lengths depend on reading the file's rate and channel count right.
TEST_F(SoundPlayer, PlaysForTheLengthOfTheFileWhateverItsFormat) {
  struct Case {
    const char* name;
    int channels, rate, format;
    double seconds;
  } cases[] = {
      {"mono16.wav", 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.3},
      {"stereo-float.wav", 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.3},
      {"low-rate.wav", 1, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 0.5},
      {"three-channels.wav", 3, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.3},
      {"flac.flac", 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.4},
  };
  for (const Case& c : cases) {
    writeTone(dir + "/" + c.name, c.seconds, c.channels, c.rate, c.format);
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound(c.name)) << c.name;
    double took = playedFor(player);
    // A wrong channel count falls outside the tolerance: the 0.3 s stereo file holds 14400 frames,
    // and its 28800 samples taken as mono would last 0.6 s.
    EXPECT_NEAR(took, c.seconds, 0.1) << c.name;
  }
}

TEST_F(SoundPlayer, PlayWhilePlayingStartsOver) {
  writeTone(dir + "/tone.wav", 0.4);
  ofSoundPlayer player;
  ASSERT_TRUE(player.loadSound("tone.wav", true));
  auto start = Clock::now();
  player.play();
  std::this_thread::sleep_for(250ms);
  ASSERT_TRUE(player.getIsPlaying());
  player.play();
  std::this_thread::sleep_for(250ms);  // 0.5 s after the first start
  // Without the restart the 0.4 s tone would have ended by now.
  EXPECT_TRUE(player.getIsPlaying());
  while (player.getIsPlaying() && Clock::now() - start < 3s) std::this_thread::sleep_for(5ms);
  // 0.25 s before the second play() plus the full 0.4 s after it.
  EXPECT_NEAR(std::chrono::duration<double>(Clock::now() - start).count(), 0.65, 0.1);
}

TEST_F(SoundPlayer, StopEndsPlayingAndPlayStartsAgain) {
  writeTone(dir + "/tone.wav", 1.0);
  ofSoundPlayer player;
  ASSERT_TRUE(player.loadSound("tone.wav"));
  player.play();
  player.stop();
  EXPECT_FALSE(player.getIsPlaying());
  // The full length again: play() after stop() begins at the start, not where the sound was cut.
  EXPECT_NEAR(playedFor(player), 1.0, 0.1);
}

TEST_F(SoundPlayer, EmptyFileLoadsAndEndsAtOnce) {
  writeTone(dir + "/empty.wav", 0.0);
  ofSoundPlayer player;
  ASSERT_TRUE(player.loadSound("empty.wav"));
  EXPECT_LT(playedFor(player), 0.1);
}

TEST(SoundQueue, PlaysPushedSoundInOrderAndCountsWhatSounded) {
  ofInternal::SoundQueue queue(2, 44100);
  ASSERT_TRUE(queue.valid());
  std::vector<int16_t> piece(2 * 4410, 1000);  // 0.1 s
  // The count is in frames, not samples: 4410 frames of two channels are the 8820 values in the
  // piece.
  for (int i = 0; i < 3; i++) ASSERT_TRUE(queue.push(piece.data(), 4410));
  EXPECT_NEAR(queue.queuedSeconds(), 0.3, 1e-6);
  EXPECT_EQ(queue.playedSeconds(), 0);
  queue.play();
  std::this_thread::sleep_for(150ms);
  EXPECT_NEAR(queue.playedSeconds(), 0.15, 0.06);
  queue.pause();
  // Read after pause(), so that the later reading can be compared with a position that should
  // stand still.
  double paused = queue.playedSeconds();
  std::this_thread::sleep_for(100ms);
  EXPECT_NEAR(queue.playedSeconds(), paused, 0.01);

  // Running dry stops the source; sound pushed later resumes it.
  queue.play();
  // About 0.15 s is left of the 0.3 s pushed, so this sleep outlasts it.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(queue.isPlaying());
  EXPECT_NEAR(queue.playedSeconds(), 0.3, 0.01);
  queue.push(piece.data(), 4410);
  EXPECT_TRUE(queue.isPlaying());
  std::this_thread::sleep_for(50ms);
  // The count carries on from the 0.3 s already sounded instead of starting again at zero.
  EXPECT_GT(queue.playedSeconds(), 0.31);

  // Stopping, unlike pausing, clears both counts, even with part of the last piece unplayed.
  queue.stop();
  EXPECT_EQ(queue.playedSeconds(), 0);
  EXPECT_EQ(queue.queuedSeconds(), 0);
}
