// The grab step reads the window in the renderer's fast order; the recorder
// copies it as it is and its worker turns and converts it: the frame handed
// to the compressor must be the window, pixel for pixel. The compressor is
// deterministic, so the movie of the grab must hold the very JPEG picture
// that a movie of the window read independently (RGB, turned here) holds.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "draw_app.h"
#include "movie_layout.h"
#include "movie_probe.h"
#include "recorder_frames.h"
#include "ofAppTestRunner.h"
#include "ofMain.h"
#include "ofQtSaver.h"
#include "ofRecordingControls.h"
#include "temp_folder.h"

namespace {

// A picture in which every row and column differs and no two channels
// agree: a turned, shifted or channel-swapped copy cannot pass.
void drawPattern() {
  int w = ofGetWidth(), h = ofGetHeight();
  glBegin(GL_QUADS);
  glColor3f(1, 0, 0.2f);
  glVertex2f(0, 0);
  glColor3f(0.1f, 0.9f, 0);
  glVertex2f(w, 0);
  glColor3f(0, 0.3f, 1);
  glVertex2f(w, h);
  glColor3f(0.8f, 0.6f, 0.4f);
  glVertex2f(0, h);
  glEnd();
  ofSetColor(255, 255, 0);
  ofRect(5, 3, 1, 1);  // single pixels near a corner
  ofSetColor(0, 255, 255);
  ofRect(w - 2, h - 1, 1, 1);
}

// The window as GL reads it in RGB, turned to top row first: the reference,
// read without the toolkit's grab.
std::vector<unsigned char> windowRgb(int w, int h) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  std::vector<unsigned char> top(rgb.size());
  for (int y = 0; y < h; y++)
    std::copy_n(&rgb[static_cast<size_t>(h - 1 - y) * w * 3], w * 3, &top[static_cast<size_t>(y) * w * 3]);
  return top;
}

// The frame picture the recorder filled first after opening (its frame
// pictures are taken in turn, the first one first), rows packed, once the
// frames appended are done.
std::vector<unsigned char> firstFramePicture(ofQtSaver& saver) {
  saver.waitForFrames();
  PixMapHandle pixMap = GetGWorldPixMap(saver.frameWorld);
  const unsigned char* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pixMap));
  long stride = (**pixMap).rowBytes & 0x3FFF;
  std::vector<unsigned char> rgb;
  for (int y = 0; y < saver.frameHeight; y++)
    rgb.insert(rgb.end(), base + y * stride, base + y * stride + saver.frameWidth * 3);
  return rgb;
}

// The one JPEG picture of a finished one-frame movie, read from the file.
std::string onlyPicture(const std::string& path) {
  std::string data = readFile(path);
  MovieLayout layout = readMovieLayout(data);
  if (!layout.readable || layout.sampleSizes.size() != 1) return "unreadable: " + layout.problem;
  size_t at = data.find("\xFF\xD8\xFF");
  if (at == std::string::npos || data.find("\xFF\xD8\xFF", at + 1) != std::string::npos)
    return "not one picture";
  return data.substr(at, layout.sampleSizes[0]);
}

// A one-frame movie of packed RGB pixels, top row first.
std::string movieOf(const TempFolder& folder, const std::string& name,
                    std::vector<unsigned char> rgb, int w, int h) {
  ofQtSaver saver;
  saver.setQuality(1024);
  saver.openMovie(w, h, folder / name);
  saver.appendFrame(rgb.data(), 1.0f / 30.0f);
  saver.closeMovie();
  return onlyPicture(folder / name);
}

}  // namespace

TEST(WindowFrame, RecordedFrameIsTheWindowPixelForPixel) {
  // Odd widths leave the converter a tail of pixels in each row.
  const std::pair<int, int> sizes[] = {{333, 211}, {1024, 768}, {7, 5}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TempFolder folder;
    auto* app = new DrawApp;
    app->onDraw = drawPattern;
    ofAppTestRunner runner(app, w, h);
    runner.frame(2);
    ASSERT_EQ(runner.width(), w);
    ofQtSaver saver;
    saver.setQuality(1024);
    saver.openMovie(w, h, folder / "test.mov");
    ASSERT_TRUE(saver.isOpen);
    ofImage grab;
    ofGrabStep(true, grab, saver);
    std::vector<unsigned char> frame = firstFramePicture(saver);
    std::vector<unsigned char> window = windowRgb(w, h);
    EXPECT_TRUE(frame == window);
    saver.closeMovie();
    // And that picture, not another, is what was compressed into the movie.
    if (w >= 16) {
      std::string recorded = onlyPicture(folder / "test.mov");
      ASSERT_EQ(recorded.substr(0, 2), "\xFF\xD8") << recorded;
      EXPECT_TRUE(recorded == movieOf(folder, "window.mov", window, w, h));
      std::vector<unsigned char> changed = window;
      for (int c = 0; c < 3; c++) changed[(static_cast<size_t>(h / 2) * w + w / 2) * 3 + c] ^= 0xFF;
      EXPECT_FALSE(recorded == movieOf(folder, "changed.mov", changed, w, h));
    }
    // The picture keeps the window too, as the toolkit reads it out.
    EXPECT_EQ(grab.getColor(5, 3), ofColor(255, 255, 0, 255));
    EXPECT_EQ(grab.getColor(w - 2, h - 1), ofColor(0, 255, 255, 255));
    // And a grab in the toolkit's own order gives the same pixels.
    ofImage rgbGrab;
    rgbGrab.grabScreen(0, 0, w, h);
    EXPECT_TRUE(std::equal(window.begin(), window.end(), rgbGrab.getPixels()));
  }
}

TEST(WindowFrame, GrabOfAnotherSizeIsScaledTheRightWayUp) {
  // After 'x' the window changes size: the grab is scaled to the movie's
  // frame, still top row first.
  TempFolder folder;
  auto* app = new DrawApp;
  app->onDraw = [] {
    ofSetColor(255, 0, 0);
    ofRect(0, 0, ofGetWidth(), ofGetHeight() / 2);  // top half red
    ofSetColor(0, 0, 255);
    ofRect(0, ofGetHeight() / 2, ofGetWidth(), ofGetHeight());
  };
  ofAppTestRunner runner(app, 400, 300);
  runner.frame(2);
  ofQtSaver saver;
  saver.openMovie(200, 100, folder / "test.mov");
  ofImage grab;
  ofGrabStep(true, grab, saver);
  std::vector<unsigned char> frame = firstFramePicture(saver);
  auto at = [&](int x, int y) {
    const unsigned char* p = &frame[(static_cast<size_t>(y) * 200 + x) * 3];
    return ofColor(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(100, 10), ofColor(255, 0, 0));
  EXPECT_EQ(at(100, 90), ofColor(0, 0, 255));
  saver.closeMovie();
}

TEST(WindowFrame, EachGrabStepIsReadBeforeTheNextGrabTakesItsPlace) {
  // The recorder reads the grab step's picture where it lies, after the
  // step returns: every frame of the movie must be the window of its own
  // step, in order, its last rows (read last) too, even with the next
  // window drawn and grabbed at once.
  TempFolder folder;
  auto* app = new DrawApp;
  ofAppTestRunner runner(app, 1024, 768);
  runner.frame(2);
  auto level = [](int number) { return 40 + 4 * number; };
  // The frame's number as makeNumberedFrame draws it, 16 blocks at the top
  // left, on a background of its own level.
  auto drawNumbered = [&](int number) {
    ofBackground(level(number), 255 - level(number), 100, 255);
    for (int bit = 0; bit < 16; bit++) {
      ofSetColor((number >> bit) & 1 ? 255 : 0);
      ofRect((bit % 8) * 16, (bit / 8) * 16, 16, 16);
    }
  };
  ofQtSaver saver;
  saver.openMovie(1024, 768, folder / "test.mov");
  ofImage grab;
  const int frames = 40;
  for (int number = 0; number < frames; number++) {
    drawNumbered(number);
    ofGrabStep(true, grab, saver);
  }
  saver.closeMovie();
  auto decoded = decodeFrames(folder / "test.mov", 1024, 768);
  ASSERT_EQ(decoded.size(), static_cast<size_t>(frames));
  for (int i = 0; i < frames; i++) {
    EXPECT_EQ(frameNumberOf(decoded[i], 1024), i);
    const unsigned char* corner = &decoded[i][(static_cast<size_t>(767) * 1024 + 1023) * 3];
    EXPECT_NEAR(corner[0], level(i), 3) << "frame " << i;
  }
}
