// A context made current elsewhere in the process (the video player's
// sound) is shared by the sound players, not replaced by a second device.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include "ofSoundPlayer.h"
#include "ofSoundTestSupport.h"
#include "ofUtils.h"
#include "sound_files.h"

TEST(SharedContext, PlayersUseTheContextAlreadyCurrent) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) GTEST_SKIP() << "no output device (set ALSOFT_DRIVERS=null)";
  ALCcontext* context = alcCreateContext(device, nullptr);
  ASSERT_TRUE(alcMakeContextCurrent(context));
  ALuint otherSource = 0;
  alGenSources(1, &otherSource);

  std::string dir = makeTempDir();
  ofSetDataPathRoot(dir);
  writeTone(dir + "/tone.wav", 0.3);
  {
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("tone.wav"));
    player.play();
    EXPECT_TRUE(player.getIsPlaying());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(alIsSource(otherSource));
  }
  alDeleteSources(1, &otherSource);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}
