// The sound track heard in step with the picture: OpenAL Soft writes what it
// plays into a wave file in real time, and the beep of the fixture movie
// must be written when its white flash is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "video_fixtures.h"

namespace {

const std::string kDir = "/tmp/video_sound_tests_" + std::to_string(getpid());
const std::string kWave = kDir + "/heard.wav";

// OpenAL reads its configuration once, at its first use: point it at the
// wave writer before anything in the process opens a device.
const bool kWaveConfigured = [] {
  std::filesystem::create_directories(kDir);
  std::ofstream(kDir + "/alsoft.conf") << "[general]\ndrivers=wave\n[wave]\nfile=" << kWave << "\n";
  setenv("ALSOFT_CONF", (kDir + "/alsoft.conf").c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  return true;
}();

using Clock = std::chrono::steady_clock;

// Sample frames of the wave file's data (any channel count, 16-bit or
// float), as absolute amplitudes of the first channel.
std::vector<float> readWave(const std::string& path, int& rate) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> out;
  size_t pos = 12;
  int channels = 0, bits = 0, format = 0;
  while (pos + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, &bytes[pos + 4], 4);
    if (std::memcmp(&bytes[pos], "fmt ", 4) == 0) {
      uint16_t f, c, b;
      uint32_t r;
      std::memcpy(&f, &bytes[pos + 8], 2);
      std::memcpy(&c, &bytes[pos + 10], 2);
      std::memcpy(&r, &bytes[pos + 12], 4);
      std::memcpy(&b, &bytes[pos + 22], 2);
      format = f, channels = c, rate = int(r), bits = b;
    } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
      size_t frame = size_t(channels) * bits / 8;
      for (size_t p = pos + 8; frame && p + frame <= bytes.size(); p += frame) {
        if (bits == 16) {
          int16_t v;
          std::memcpy(&v, &bytes[p], 2);
          out.push_back(std::fabs(v / 32768.0f));
        } else if (bits == 32) {
          float v;
          std::memcpy(&v, &bytes[p], 4);
          out.push_back(std::fabs(v));
        }
      }
      break;
    }
    pos += 8 + size + (size & 1);
  }
  (void)format;
  return out;
}

TEST(VideoSoundSync, BeepIsHeardWhenItsFlashIsShown) {
  ASSERT_TRUE(kWaveConfigured);
  makeVideoFixtures(kDir);
  ofSetDataPathRoot(kDir + "/");
  ofAppTestRunner runner(new ofBaseApp(), 100, 100);
  runner.start();

  // The wave writer starts writing when the device opens.
  auto beforeOpen = Clock::now();
  ASSERT_TRUE(ofVideoSoundContext());
  auto afterOpen = Clock::now();
  {
    ofVideoPlayer player;
    ASSERT_TRUE(player.loadMovie("sync.mp4"));
    ASSERT_TRUE(player.hasSound());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player.play();
    Clock::time_point flashShown{};
    while (player.isPlaying() && Clock::now() - afterOpen < std::chrono::seconds(6)) {
      player.idleMovie();
      if (flashShown == Clock::time_point{} && player.getCurrentFrame() >= 30) {
        flashShown = Clock::now();
        EXPECT_GT(player.getPixels()[0], 200);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(8333));
    }
    ASSERT_NE(flashShown, Clock::time_point{});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the writer catch up

    int rate = 0;
    auto heard = readWave(kWave, rate);
    ASSERT_GT(rate, 0);
    size_t beep = 0;
    while (beep < heard.size() && heard[beep] < 0.2f) beep++;
    ASSERT_LT(beep, heard.size()) << "the beep was never played";
    // The wave file's sample s was written s / rate after the device opened.
    double openedAt = std::chrono::duration<double>(afterOpen - beforeOpen).count() / 2;
    double beepAt = openedAt + double(beep) / rate;
    double flashAt = std::chrono::duration<double>(flashShown - beforeOpen).count();
    EXPECT_NEAR(beepAt, flashAt, 0.06) << "sound " << beepAt << " s, picture " << flashAt << " s";
    // One beep of 0.2 s: the sound played once, not doubled or cut.
    size_t end = beep;
    for (size_t i = beep; i < heard.size(); i++)
      if (heard[i] > 0.2f) end = i;
    EXPECT_NEAR(double(end - beep) / rate, 0.2, 0.03);
  }
}

}  // namespace

namespace {

// A player that is no longer idled (the viewing program's previous video
// after ')') goes quiet instead of playing on unseen.
TEST(VideoSoundSync, PlayerLeftAloneFallsSilent) {
  ASSERT_TRUE(kWaveConfigured);
  makeVideoFixtures(kDir);
  ofSetDataPathRoot(kDir + "/");
  ofAppTestRunner runner(new ofBaseApp(), 100, 100);
  runner.start();
  ofVideoPlayer player;
  ASSERT_TRUE(player.loadMovie("sync.mp4"));
  ASSERT_TRUE(player.hasSound());
  ASSERT_TRUE(ofVideoSoundContext());
  int rate = 0;
  size_t before = readWave(kWave, rate).size();  // what earlier tests had played
  player.play();
  for (int i = 0; i < 30; i++) {  // a quarter of a second at 120 a second
    player.idleMovie();
    std::this_thread::sleep_for(std::chrono::microseconds(8333));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));  // past the beep at 1 s
  EXPECT_TRUE(player.isPlaying()) << "left alone, not stopped";
  auto heard = readWave(kWave, rate);
  ASSERT_GT(heard.size(), before + rate) << "the wave writer wrote nothing";
  float loudest = 0;
  for (size_t i = before; i < heard.size(); i++) loudest = std::max(loudest, heard[i]);
  EXPECT_LT(loudest, 0.05f) << "the beep at 1 s was played by a player nobody idles";
}

}  // namespace
