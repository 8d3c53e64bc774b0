// Picture files as operators bring them: larger than the card's texture
// limit, 16 bits deep, or damaged.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "draw_app.h"
#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "picture_files.h"

using testpictures::ScratchFolder;
using testpictures::writePicture;

namespace {

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ofSetDataPathRoot(data.path());
    app = new DrawApp;
    runner = std::make_unique<ofAppTestRunner>(app, 160, 120);
    runner->start();
    ofSetBackgroundColor(0, 0, 0);
  }
  ScratchFolder data{"pictures"};
  DrawApp* app = nullptr;
  std::unique_ptr<ofAppTestRunner> runner;
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

std::string rgba(const ofColor& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a);
}

}  // namespace

TEST_F(Pictures, PictureBeyondTheTextureLimitIsDrawnScaledDownWithOneWarning) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &limit);
  if (limit >= 17000) GTEST_SKIP() << "this card takes textures of " << limit;
  // Red on the left half, blue on the right, a green column at the far end.
  writePicture(data / "wide.png", 17000, 100, [](int x, int) {
    return x >= 16700 ? ofColor(0, 255, 0) : x < 8500 ? ofColor(255, 0, 0) : ofColor(0, 0, 255);
  });
  ofImage picture;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(picture.loadImage("wide.png"));
  app->onDraw = [&] {
    ofSetColor(255);
    picture.draw(0, 0, 160, 20);
  };
  runner->frame(3);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(log, "[warning] ofTexture: 17000 x 100 pixels exceed the graphics card's "
                       "texture limit of " + std::to_string(limit) + "; drawn from a copy "
                       "scaled down to " + std::to_string(limit) + " x 100"), 1)
      << log;
  EXPECT_EQ(count(log, "\n"), 1) << log;
  EXPECT_EQ(rgba(runner->pixel(5, 10)), "255,0,0,255");
  EXPECT_EQ(rgba(runner->pixel(100, 10)), "0,0,255,255");
  EXPECT_EQ(rgba(runner->pixel(159, 10)), "0,255,0,255");
  EXPECT_EQ(rgba(runner->pixel(80, 40)), "0,0,0,255");
  // The picture itself keeps its size and pixels.
  EXPECT_EQ(picture.getWidth(), 17000);
  EXPECT_EQ(rgba(picture.getColor(16800, 50)), "0,255,0,255");
}

TEST_F(Pictures, SixteenBitPicturesLoadAsEightBitWithTheirValues) {
  // Values 257 k read as k; others round to the nearest 8-bit value. No
  // stretching: the brightest pixel here is far from white.
  const WORD values[] = {0, 257 * 10, 257 * 128, 257 * 200, 0x1234, 0x12ff};
  const int expected[] = {0, 10, 128, 200, 18, 19};
  const int n = 6;
  struct Case {
    FREE_IMAGE_TYPE type;
    int channels;
  };
  for (Case c : {Case{FIT_UINT16, 1}, Case{FIT_RGB16, 3}, Case{FIT_RGBA16, 4}}) {
    SCOPED_TRACE(c.channels);
    FIBITMAP* bitmap = FreeImage_AllocateT(c.type, n, 1);
    WORD* line = reinterpret_cast<WORD*>(FreeImage_GetScanLine(bitmap, 0));
    // Channel k of pixel x takes value x + k (wrapping): every channel differs.
    for (int x = 0; x < n; x++)
      for (int k = 0; k < c.channels; k++) line[x * c.channels + k] = values[(x + k) % n];
    std::string path = data / "deep.png";
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0));
    FreeImage_Unload(bitmap);

    ofPixels pixels;
    ASSERT_TRUE(ofLoadImage(pixels, "deep.png"));
    ASSERT_EQ(pixels.getWidth(), n);
    ASSERT_EQ(pixels.getNumChannels(), c.channels);
    for (int x = 0; x < n; x++)
      for (int k = 0; k < c.channels; k++)
        EXPECT_EQ(static_cast<int>(pixels.getPixels()[x * c.channels + k]), expected[(x + k) % n])
            << "pixel " << x << " channel " << k;
  }
}

TEST_F(Pictures, DamagedPictureThatStillOpensGivesAWarningNamingIt) {
  writePicture(data / "whole.png", 64, 64, [](int x, int y) { return ofColor(x * 4, y * 4, 90); });
  {
    ofImage source;
    ASSERT_TRUE(source.loadImage("whole.png"));
    ASSERT_TRUE(source.saveImage("whole.jpg"));
  }
  auto size = std::filesystem::file_size(data / "whole.jpg");
  std::filesystem::copy_file(data / "whole.jpg", data / "cut.jpg");
  std::filesystem::resize_file(data / "cut.jpg", size / 2);

  testing::internal::CaptureStderr();
  ofImage whole, cut;
  EXPECT_TRUE(whole.loadImage("whole.jpg"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  EXPECT_TRUE(cut.loadImage("cut.jpg"));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(log, "[warning] ofImage: \"cut.jpg\" is damaged ("), 1) << log;
  EXPECT_EQ(count(log, "; loaded as far as it could be read\n"), 1) << log;
  EXPECT_EQ(count(log, "\n"), 1) << log;
  // What was there before the cut still reads.
  EXPECT_NEAR(cut.getColor(40, 2).r, whole.getColor(40, 2).r, 8);
}

// A picture that does not load at all: one line naming it and saying why,
// in the decoder's own words where it gave any.
TEST_F(Pictures, PictureThatFailsGivesOneLineNamingItAndWhy) {
  writePicture(data / "whole.png", 64, 64, [](int x, int y) { return ofColor(x * 4, y * 4, 90); });
  std::filesystem::copy_file(data / "whole.png", data / "header_only.png");
  std::filesystem::resize_file(data / "header_only.png", 40);
  {
    std::ofstream bad(data / "not_a_jpeg.jpg", std::ios::binary);
    bad << "\xFF\xD8\xFF\xE0" << std::string(200, 'x');
  }
  struct Case {
    std::string file, reason;  // empty: the decoder's, whatever it is
  } cases[] = {{"missing.png", "no such file"}, {"header_only.png", ""}, {"not_a_jpeg.jpg", ""}};
  for (const Case& c : cases) {
    ofImage picture;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(picture.loadImage(c.file));
    std::string log = testing::internal::GetCapturedStderr();
    std::string head = "[error] ofImage: couldn't load image from \"" + c.file + "\": ";
    EXPECT_EQ(count(log, "\n"), 1) << log;
    ASSERT_EQ(log.rfind(head, 0), 0u) << log;
    std::string reason = log.substr(head.size(), log.size() - head.size() - 1);
    EXPECT_FALSE(reason.empty()) << log;
    if (!c.reason.empty()) {
      EXPECT_EQ(reason, c.reason);
    }
    std::cout << c.file << ": " << reason << "\n";
  }
}
