// Without a sound card the default device does not open; sounds must then
// still play for their length on the toolkit's null output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofSoundPlayer.h"
#include "ofSoundTestSupport.h"
#include "ofUtils.h"
#include "sound_files.h"

namespace {
// Before any sound is made in this process.
const bool kAlsaOnly = [] {
  setenv("ALSOFT_DRIVERS", "alsa", 1);
  unsetenv("ALSOFT_CONF");
  return true;
}();
}  // namespace

TEST(NullOutput, SoundsPlayForTheirLengthWithoutACard) {
  ASSERT_TRUE(kAlsaOnly);
  auto engine = ofInternal::soundEngine();
  ASSERT_NE(engine, nullptr);
  if (engine->hasDevice()) GTEST_SKIP() << "this machine has a sound card";

  std::string dir = makeTempDir();
  ofSetDataPathRoot(dir + "/");
  writeTone(dir + "/tone.wav", 0.4);
  ofSoundPlayer player;
  ASSERT_TRUE(player.loadSound("tone.wav"));
  auto start = std::chrono::steady_clock::now();
  player.play();
  EXPECT_TRUE(player.getIsPlaying());
  while (player.getIsPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NEAR(took, 0.4, 0.1);
}
