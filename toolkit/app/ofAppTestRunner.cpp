// The frame-by-frame test runner.
#include "ofAppTestRunner.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "ofAppInternal.h"
#include "ofAppRunner.h"
#include "ofGraphicsInternal.h"
#include "ofImage.h"
#include "ofUtils.h"

using namespace ofInternal;

// Runs an app one frame at a time for a test, through the dispatch functions and the process-wide
// frame state of ofInternal. The constructor resets that state and opens the window; start() or
// the first frame() then dispatches setup, once. Input calls go straight to the dispatch functions
// without waiting for a frame. finish(), which the destructor also calls, ends the run a single
// time.
ofAppTestRunner::ofAppTestRunner(ofBaseApp* app, int width, int height, int mode) : app_(app) {
  ofSeedRandom();
  resetGraphicsState();
  ofInternal::frame() = FrameState();
  openWindow(width, height, mode);
  processWindowEvents();
  // Set after the reset above, which would wipe it, and after the window's first events.
  ofInternal::frame().app = app_;
}

ofAppTestRunner::~ofAppTestRunner() { finish(); }

void ofAppTestRunner::start() {
  if (started_) return;
  started_ = true;
  dispatchSetup();
}

void ofAppTestRunner::frame(int count) {
  start();
  for (int i = 0; i < count; i++) {
    processWindowEvents();
    dispatchFrame();
    swapBuffers();
    // Waits until GL has carried out the frame's commands, so the frame is noted as done only
    // then.
    glFinish();
    noteFrameDone();
  }
}

void ofAppTestRunner::keyPress(int key) { dispatchKeyPressed(key); }
void ofAppTestRunner::keyRelease(int key) { dispatchKeyReleased(key); }
void ofAppTestRunner::key(int key) {
  keyPress(key);
  keyRelease(key);
}
void ofAppTestRunner::mouseMove(int x, int y) { dispatchMouseMoved(x, y); }
void ofAppTestRunner::mouseDrag(int x, int y, int button) { dispatchMouseDragged(x, y, button); }
void ofAppTestRunner::mousePress(int x, int y, int button) { dispatchMousePressed(x, y, button); }
void ofAppTestRunner::mouseRelease(int x, int y, int button) {
  dispatchMouseReleased(x, y, button);
}

bool ofAppTestRunner::exitRequested() const { return ofInternal::frame().exitRequested; }

void ofAppTestRunner::finish() {
  if (finished_) return;
  finished_ = true;
  // The app goes first, while the window it drew into is still open.
  destroyApp();
  closeWindow();
}

int ofAppTestRunner::width() const { return ofGetWidth(); }
int ofAppTestRunner::height() const { return ofGetHeight(); }

std::vector<unsigned char> ofAppTestRunner::pixels() const {
  ofImage grab;
  grab.grabScreen(0, 0, width(), height());
  const unsigned char* data = grab.getPixels();
  return std::vector<unsigned char>(data, data + static_cast<size_t>(width()) * height() * 3);
}

ofColor ofAppTestRunner::pixel(int x, int y) const {
  unsigned char rgb[3] = {0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // GL counts rows from the bottom: in a window 480 high, y = 0 reads row 479.
  glReadPixels(x, height() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return ofColor(rgb[0], rgb[1], rgb[2]);
}

bool ofAppTestRunner::savePpm(const std::string& path) const {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  auto data = pixels();
  std::fprintf(file, "P6\n%d %d\n255\n", width(), height());
  std::fwrite(data.data(), 1, data.size(), file);
  return std::fclose(file) == 0;
}
