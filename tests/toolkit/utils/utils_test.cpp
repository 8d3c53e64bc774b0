// Pure toolkit pieces: strings, random ranges, data paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "ofMain.h"
#include "ofUtilsTestSupport.h"

// Checks number and text conversion, random ranges, data paths and the elapsed clock by direct
// calls. Tests that draw numbers seed the shared C library generator first, while the top-draw
// test hands raw values to the scaling step. The data root is shared too, so its test restores it.
TEST(ToString, FloatsUseTheDefaultStreamFormat) {
  // Six significant digits are kept, so 123456.7 becomes 123457 and a million switches to exponent
  // form.
  struct Case {
    float value;
    const char* text;
  } cases[] = {{59.9401f, "59.9401"}, {0.5f, "0.5"}, {1e6f, "1e+06"},
               {123456.7f, "123457"}, {-2.75f, "-2.75"}, {0.f, "0"}};
  for (const Case& c : cases) EXPECT_EQ(ofToString(c.value), c.text) << c.text;
  EXPECT_EQ(ofToString(-42), "-42");
  EXPECT_EQ(ofToString(uint64_t(1234567890123)), "1234567890123");
}

TEST(StringUtils, IntAndLowerCase) {
  EXPECT_EQ(ofToInt("17"), 17);
  EXPECT_EQ(ofToInt("-3"), -3);
  EXPECT_EQ(ofToInt("abc"), 0);
  EXPECT_EQ(ofToLower("MiXeD Case"), "mixed case");
}

TEST(Random, StaysInItsHalfOpenRange) {
  ofSeedRandom(7);
  for (int i = 0; i < 20000; i++) {
    float a = ofRandom(40.f);
    EXPECT_GE(a, 0.f);
    EXPECT_LT(a, 40.f);
    float b = ofRandom(-5.f, 5.f);
    EXPECT_GE(b, -5.f);
    EXPECT_LT(b, 5.f);
  }
  // A negative range gives values between it and 0, as the target placement
  // of a narrow window relies on.
  float n = ofRandom(-20.f);
  EXPECT_LE(n, 0.f);
  EXPECT_GT(n, -20.f);
}

TEST(Random, TheTopDrawStaysBelowTheBound) {
  // RAND_MAX / (RAND_MAX + 1) rounds to 1 in single precision.
  for (float max : {1.f, 2.f, 40.f, 924.f, 1600.f, -20.f}) {
    // RAND_MAX is passed directly because 20000 random draws would hardly ever hit it.
    float top = ofInternal::scaleRandom(RAND_MAX, max);
    if (max > 0) {
      EXPECT_LT(top, max) << max;
      // Staying below the bound must cost little: for 40 the top draw still exceeds 39.96.
      EXPECT_GT(top, max * 0.999f) << max;
    } else {
      EXPECT_GT(top, max) << max;
    }
    EXPECT_EQ(ofInternal::scaleRandom(0, max), 0.f);
  }
}

TEST(Random, CoversTheRange) {
  ofSeedRandom(11);
  float lo = 1e9, hi = -1e9;
  for (int i = 0; i < 20000; i++) {
    float v = ofRandom(10.f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // About 20 of the 20000 draws should fall within 0.01 of each end.
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 9.99f);
}

TEST(Random, DrawsFromTheCLibraryGenerator) {
  ofSeedRandom(99);
  float first = ofRandom(1.f);
  // Reseeding replays the sequence, so this matches only if ofRandom takes the first rand() value.
  std::srand(99);
  EXPECT_FLOAT_EQ(first, static_cast<float>(std::rand() / (RAND_MAX + 1.0)));
}

TEST(DataPath, BesideTheExecutableWhateverTheWorkingFolder) {
  std::string root = ofGetDataPathRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.front(), '/');
  EXPECT_EQ(root.substr(root.size() - 6), "/data/");
  EXPECT_EQ(ofToDataPath("images/a.png"), root + "images/a.png");
  EXPECT_EQ(ofToDataPath("/tmp/abs.txt"), "/tmp/abs.txt");
  ofSetDataPathRoot("/tmp/elsewhere");
  EXPECT_EQ(ofToDataPath("x.mov"), "/tmp/elsewhere/x.mov");
  ofSetDataPathRoot(root);
}

TEST(Time, ElapsedMillisecondsGrow) {
  uint64_t a = ofGetElapsedTimeMillis();
  float af = ofGetElapsedTimef();
  usleep(20000);
  // Only lower bounds are checked, since a sleep may overrun; 19 leaves a millisecond for
  // rounding.
  EXPECT_GE(ofGetElapsedTimeMillis(), a + 19);
  EXPECT_GT(ofGetElapsedTimef(), af + 0.015f);
}
