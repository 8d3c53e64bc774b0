// TrueType text drawn in a real window: placement at the baseline, colour,
// the anti-aliasing flag, and the empty font's error line.
#include <gtest/gtest.h>

#include <set>

#include "ofAppTestRunner.h"
#include "ofMain.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TextApp : ofBaseApp {
  ofTrueTypeFont font;
  std::string text = "A";
  float x = 100, y = 200;
  ofColor colour = ofColor(0, 0, 0);
  void setup() override { ofBackground(255, 255, 255); }
  void draw() override {
    ofSetColor(colour.r, colour.g, colour.b);
    font.drawString(text, x, y);
  }
};

// Bounding box of the pixels that differ from white.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  std::set<int> levels;  // red channel values seen in the ink
  bool any() const { return right >= 0; }
};

Ink inkOf(ofAppTestRunner& r) {
  Ink ink;
  auto px = r.pixels();
  for (int y = 0; y < r.height(); y++)
    for (int x = 0; x < r.width(); x++) {
      const unsigned char* p = &px[(static_cast<size_t>(y) * r.width() + x) * 3];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ink.levels.insert(p[0]);
    }
  return ink;
}

}  // namespace

TEST(TrueTypeFont, CapitalSitsOnTheBaselineAtTheGivenSize) {
  auto* app = new TextApp();
  ofAppTestRunner r(app, 640, 400);
  // 100 points at 72 dpi: a capital about 73 pixels high.
  ASSERT_TRUE(app->font.loadFont(kFont, 100, true, false, true, 0.4f, 72));
  r.frame();
  Ink ink = inkOf(r);
  ASSERT_TRUE(ink.any());
  EXPECT_NEAR(ink.bottom, 199, 1);          // rests on y = 200
  EXPECT_NEAR(ink.bottom - ink.top, 73, 4);  // cap height of DejaVu Sans
  EXPECT_NEAR(ink.left, 100, 3);             // starts at x, less the side bearing
}

TEST(TrueTypeFont, DpiScalesTheSize) {
  auto* app = new TextApp();
  ofAppTestRunner r(app, 640, 400);
  ASSERT_TRUE(app->font.loadFont(kFont, 50, true, false, true, 0.4f, 144));
  r.frame();
  Ink ink = inkOf(r);
  EXPECT_NEAR(ink.bottom - ink.top, 73, 4);
}

TEST(TrueTypeFont, DrawsInTheCurrentColourWithOrWithoutAntiAliasing) {
  for (bool antiAliased : {true, false}) {
    auto* app = new TextApp();
    ofAppTestRunner r(app, 640, 400);
    app->colour = ofColor(255, 0, 0);
    app->text = "AO";
    ASSERT_TRUE(app->font.loadFont(kFont, 80, antiAliased, false, false, 0.3f, 72));
    r.frame();
    Ink ink = inkOf(r);
    ASSERT_TRUE(ink.any());
    // Red ink only: green and blue fall together with red's coverage, so
    // red stays at 255 everywhere ink is.
    EXPECT_EQ(ink.levels, std::set<int>{255}) << antiAliased;
    auto px = r.pixels();
    std::set<int> greens;
    for (size_t i = 0; i < px.size(); i += 3)
      if (px[i + 1] != 255) greens.insert(px[i + 1]);
    if (antiAliased) EXPECT_GT(greens.size(), 3u);  // soft edges
    else EXPECT_EQ(greens, std::set<int>{0});      // hard edges only
  }
}

TEST(TrueTypeFont, AFontThatDidNotLoadDrawsNothingAndSaysSoEachTime) {
  auto* app = new TextApp();
  ofAppTestRunner r(app, 320, 240);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app->font.loadFont("type/missing.ttf", 40, true, false, true, 0.4f, 72));
  std::string loadLog = testing::internal::GetCapturedStderr();
  EXPECT_NE(loadLog.find("[error] ofTrueTypeFont::loadFont"), std::string::npos) << loadLog;
  EXPECT_NE(loadLog.find("missing.ttf"), std::string::npos);

  testing::internal::CaptureStderr();
  r.frame(2);
  std::string drawLog = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(inkOf(r).any());
  const std::string line = "[error] ofTrueTypeFont::drawString - Error : font not allocated -- line ";
  size_t first = drawLog.find(line);
  ASSERT_NE(first, std::string::npos) << drawLog;
  EXPECT_NE(drawLog.find(line, first + 1), std::string::npos);  // once per drawing
  EXPECT_NE(drawLog.find(" in ofTrueTypeFont.cpp\n"), std::string::npos) << drawLog;
}
