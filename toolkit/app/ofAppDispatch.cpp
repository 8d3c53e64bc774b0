// Frame and event dispatch to the app, frame timing, and the public frame
// controls. Shared by the GLUT main loop and the test runner.
#include <algorithm>
#include <chrono>

#include "ofAppInternal.h"
#include "ofAppRunner.h"
#include "ofGraphicsInternal.h"
#include "ofUtils.h"

namespace ofInternal {

WindowState& window() {
  static WindowState state;
  return state;
}

FrameState& frame() {
  static FrameState state;
  return state;
}

void setFrameClock(uint64_t (*clock)()) { frame().clock = clock; }

uint64_t nowMicros() {
  if (uint64_t (*clock)() = frame().clock) return clock();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint64_t framePeriodMicros(float targetRate) {
  return targetRate > 0 ? static_cast<uint64_t>(1e6 / targetRate) : 0;
}

uint64_t frameWaitMicros() {
  FrameState& f = frame();
  if (f.targetRate <= 0 || f.lastFrameMicros == 0) return 0;
  uint64_t due = f.lastFrameMicros + framePeriodMicros(f.targetRate);
  uint64_t now = nowMicros();
  return now >= due ? 0 : std::min<uint64_t>(due - now, 1000);
}

void noteFrameDone() {
  FrameState& f = frame();
  uint64_t now = nowMicros();
  if (f.lastFrameEndMicros != 0 && now > f.lastFrameEndMicros) {
    float rate = 1e6f / static_cast<float>(now - f.lastFrameEndMicros);
    // Smoothed so that the shown number is readable from frame to frame.
    f.measuredRate = f.measuredRate == 0 ? rate : 0.9f * f.measuredRate + 0.1f * rate;
  }
  // A limited loop keeps its cadence instead of drifting by the frame cost;
  // a frame that took longer than the period is followed at once (not a
  // whole period after its end), without a burst to catch up.
  if (f.targetRate > 0 && f.lastFrameMicros != 0) {
    uint64_t period = framePeriodMicros(f.targetRate);
    uint64_t next = f.lastFrameMicros + period;
    f.lastFrameMicros = (now - next < period) ? next : now - period;
  } else {
    f.lastFrameMicros = now;
  }
  f.lastFrameEndMicros = now;
  f.frameNum++;
}

void dispatchSetup() {
  FrameState& f = frame();
  setupScreen();
  if (f.app) f.app->setup();
  if (window().fullscreenPending) {
    window().fullscreenPending = false;
    ofSetFullscreen(true);
  }
}

void dispatchFrame() {
  FrameState& f = frame();
  if (!f.app) return;
  f.app->update();
  setupScreen();
  if (backgroundAuto()) clearToBackground();
  f.app->draw();
}

void dispatchKeyPressed(int key) {
  FrameState& f = frame();
  if (f.app) f.app->keyPressed(key);
  if (key == OF_KEY_ESC) f.exitRequested = true;
}

void dispatchKeyReleased(int key) {
  if (frame().app) frame().app->keyReleased(key);
}

// Pointer events: the handler sees the previous position in mouseX/mouseY,
// while ofGetMouseX/Y already give the event's position.
namespace {
template <class Handler>
void pointerEvent(int x, int y, Handler handler) {
  FrameState& f = frame();
  f.mouseX = x;
  f.mouseY = y;
  if (!f.app) return;
  handler(*f.app);
  f.app->mouseX = x;
  f.app->mouseY = y;
}
}  // namespace

void dispatchMouseMoved(int x, int y) {
  pointerEvent(x, y, [&](ofBaseApp& app) { app.mouseMoved(x, y); });
}

void dispatchMouseDragged(int x, int y, int button) {
  pointerEvent(x, y, [&](ofBaseApp& app) { app.mouseDragged(x, y, button); });
}

void dispatchMousePressed(int x, int y, int button) {
  pointerEvent(x, y, [&](ofBaseApp& app) { app.mousePressed(x, y, button); });
}

void dispatchMouseReleased(int x, int y, int button) {
  pointerEvent(x, y, [&](ofBaseApp& app) {
    app.mouseReleased(x, y, button);
    app.mouseReleased();
  });
}

void dispatchWindowResized(int width, int height) {
  if (frame().app) frame().app->windowResized(width, height);
}

void destroyApp() {
  FrameState& f = frame();
  ofBaseApp* app = f.app;
  f.app = nullptr;
  delete app;
}

}  // namespace ofInternal

using namespace ofInternal;

ofBaseApp* ofGetAppPtr() { return frame().app; }
void ofExit(int) { frame().exitRequested = true; }

void ofSetFrameRate(int targetRate) { frame().targetRate = targetRate > 0 ? targetRate : 0; }
float ofGetFrameRate() { return frame().measuredRate; }
float ofGetTargetFrameRate() { return frame().targetRate; }
int ofGetFrameNum() { return frame().frameNum; }

int ofGetMouseX() { return frame().mouseX; }
int ofGetMouseY() { return frame().mouseY; }

int ofGetWidth() { return window().width; }
int ofGetHeight() { return window().height; }
float ofRandomWidth() { return ofRandom(0.f, static_cast<float>(ofGetWidth())); }
float ofRandomHeight() { return ofRandom(0.f, static_cast<float>(ofGetHeight())); }
int ofGetWindowMode() { return window().fullscreen ? OF_FULLSCREEN : OF_WINDOW; }
