// The window over freeglut: creation, input callbacks, the frame loop and
// teardown on Escape, window close, SIGINT, SIGTERM or SIGHUP, and the last
// teardown when the connection to the X server is lost.
#include "ofAppGlutWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ofAppInternal.h"
#include "ofAppRunner.h"
#include "ofGLContext.h"
#include "ofGraphicsInternal.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofUtilsInternal.h"

using namespace ofInternal;

namespace {

// Held keys: the X server is asked for detectable auto-repeat: a held key
// then repeats as further key-downs only, which are dropped here, so every
// press gives one keyPressed and one keyReleased however long it is held.
// (Without it, freeglut tells repeats from real releases by asking the server
// whether the key is still down when it reads the release; once the program
// lags behind its input the answer is already "up" and repeats get through.)
// A key-up can arrive with another code than its key-down when a modifier
// was released first (shift+0 giving ')' down and '0' up); the release is
// then matched to the held character.

bool isPrintable(int code) { return (code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff); }

// Whether two printable characters are on one key (')' and '0', 'X' and
// 'x'): a held key's repeats change character when shift is let go first.
bool onOneKey(int a, int b) {
  Display* keyboardDisplay = window().keyboardDisplay;
  if (!keyboardDisplay || !isPrintable(a) || !isPrintable(b)) return false;
  int first = 0, last = 0, perKey = 0;
  XDisplayKeycodes(keyboardDisplay, &first, &last);
  KeySym* map = XGetKeyboardMapping(keyboardDisplay, static_cast<KeyCode>(first),
                                    last - first + 1, &perKey);
  if (!map) return false;
  bool shared = false;
  for (int k = 0; k <= last - first && !shared; k++) {
    bool hasA = false, hasB = false;
    for (int level = 0; level < perKey; level++) {
      KeySym symbol = map[k * perKey + level];
      hasA = hasA || symbol == static_cast<KeySym>(a);
      hasB = hasB || symbol == static_cast<KeySym>(b);
    }
    shared = hasA && hasB;
  }
  XFree(map);
  return shared;
}

bool isHeld(int code) {
  const std::vector<int>& heldKeys = window().heldKeys;
  if (std::find(heldKeys.begin(), heldKeys.end(), code) != heldKeys.end()) return true;
  return std::any_of(heldKeys.begin(), heldKeys.end(),
                     [&](int held) { return onOneKey(held, code); });
}

// A key released while the window did not have the keyboard never sends its
// release here; it would stay "held" and its next presses would be dropped.
// When the server says no key at all is down and no event is waiting, every
// release has been seen and the held keys are forgotten.
void forgetReleasedKeys() {
  std::vector<int>& heldKeys = window().heldKeys;
  Display* keyboardDisplay = window().keyboardDisplay;
  if (heldKeys.empty() || !keyboardDisplay) return;
  char keys[32];
  XQueryKeymap(keyboardDisplay, keys);
  if (XEventsQueued(keyboardDisplay, QueuedAlready) != 0) return;
  for (char k : keys)
    if (k) return;
  heldKeys.clear();
}

void onStopSignal(int) { window().stopSignalled = true; }

// SIGHUP is the terminal that runs a session being closed: the session's
// files are finished as for any other request to stop.
void installStopSignals() {
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Xlib calls this when the X server has gone (killed, or its connection
// cut) and ends the process when it returns. The app is destroyed first so
// that its members finish what they write (the open movie, the EPS file);
// the GL context went with the server, so nothing may touch GL or the
// window any more.
int onDisplayLost(Display*) {
  static bool lost = false;
  if (lost) _exit(1);  // a further X call during the teardown below
  lost = true;
  window().open = false;
  noteGLContextLost();
  ofLog(OF_LOG_ERROR, "lost the connection to the X server, closing down");
  destroyApp();
  std::fflush(nullptr);
  // exit() would run GL's and freeglut's own teardown against the gone
  // server.
  _exit(1);
}

void onDisplay() {}

void onReshape(int width, int height) {
  noteWindowSize(width, height);
  dispatchWindowResized(width, height);
}

void keyDown(int code) {
  if (isHeld(code)) return;  // auto-repeat
  window().heldKeys.push_back(code);
  dispatchKeyPressed(code);
}

void onKeyDown(unsigned char key, int, int) { keyDown(key); }
void onSpecialDown(int key, int, int) { keyDown(key | OF_KEY_MODIFIER); }

void onKeyUp(unsigned char key, int, int) {
  std::vector<int>& heldKeys = window().heldKeys;
  auto it = std::find(heldKeys.begin(), heldKeys.end(), static_cast<int>(key));
  if (it == heldKeys.end()) {
    // The character as it was pressed, under another modifier.
    auto last = std::find_if(heldKeys.rbegin(), heldKeys.rend(),
                             [](int code) { return code < OF_KEY_MODIFIER; });
    if (last != heldKeys.rend()) it = std::next(last).base();
  }
  // No press seen for it (pressed elsewhere, or a stray release left by a
  // dialog): no release either.
  if (it == heldKeys.end()) return;
  int code = *it;
  heldKeys.erase(it);
  dispatchKeyReleased(code);
}

void onSpecialUp(int key, int, int) {
  std::vector<int>& heldKeys = window().heldKeys;
  auto it = std::find(heldKeys.begin(), heldKeys.end(), key | OF_KEY_MODIFIER);
  if (it == heldKeys.end()) return;
  heldKeys.erase(it);
  dispatchKeyReleased(key | OF_KEY_MODIFIER);
}

void onMouseButton(int button, int state, int x, int y) {
  int& buttonsDown = window().buttonsDown;
  if (state == GLUT_DOWN) {
    buttonsDown |= 1 << button;
    dispatchMousePressed(x, y, button);
  } else {
    buttonsDown &= ~(1 << button);
    dispatchMouseReleased(x, y, button);
  }
}

void onMotion(int x, int y) {
  int buttonsDown = window().buttonsDown;
  int button = 0;
  while (button < 8 && !(buttonsDown & (1 << button))) button++;
  dispatchMouseDragged(x, y, button < 8 ? button : 0);
}

void onPassiveMotion(int x, int y) { dispatchMouseMoved(x, y); }

void onClose() {
  window().closedByUser = true;
  window().open = false;
  frame().exitRequested = true;
}

std::string programName() {
  std::string path = ofInternal::executablePath();
  return path.empty() ? "suite" : path.substr(path.find_last_of('/') + 1);
}

void startGlut() {
  if (window().glutStarted) return;
  int argc = 1;
  char name[] = "suite";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  XSetIOErrorHandler(onDisplayLost);
  window().glutStarted = true;
}

}  // namespace

namespace ofInternal {

bool stopSignalReceived() { return window().stopSignalled; }

void noteWindowSize(int width, int height) {
  WindowState& w = window();
  w.width = width;
  w.height = height;
}

void openWindow(int width, int height, int mode) {
  startGlut();
  readWindowSizeFrom(ofGetWidth, ofGetHeight);
  WindowState& w = window();
  glutInitDisplayMode(GLUT_RGBA | GLUT_ALPHA | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(width, height);
  // Named after the program, as operators and test scripts look for it.
  w.glutWindowId = glutCreateWindow(programName().c_str());
  w.open = true;
  w.windowedWidth = width;
  w.windowedHeight = height;
  w.width = width;
  w.height = height;
  w.mode = mode;
  w.fullscreen = false;
  w.closedByUser = false;
  w.heldKeys.clear();
  w.buttonsDown = 0;

  glewExperimental = GL_TRUE;
  GLenum glewStatus = glewInit();
  if (glewStatus != GLEW_OK)
    ofLog(OF_LOG_ERROR, "GLEW could not start: %s",
          reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));

  glutIgnoreKeyRepeat(1);
  w.keyboardDisplay = glXGetCurrentDisplay();
  if (w.keyboardDisplay) {
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(w.keyboardDisplay, True, &detectable);
    if (!detectable)
      ofLog(OF_LOG_WARNING, "this X server cannot report key repeats apart: held keys may repeat");
  }
  glutDisplayFunc(onDisplay);
  glutReshapeFunc(onReshape);
  glutKeyboardFunc(onKeyDown);
  glutKeyboardUpFunc(onKeyUp);
  glutSpecialFunc(onSpecialDown);
  glutSpecialUpFunc(onSpecialUp);
  glutMouseFunc(onMouseButton);
  glutMotionFunc(onMotion);
  glutPassiveMotionFunc(onPassiveMotion);
  glutCloseFunc(onClose);

  // Full screen comes at the first display, after setup: setup still sees
  // the size main asked for.
  w.fullscreenPending = mode == OF_FULLSCREEN;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

void closeWindow() {
  WindowState& w = window();
  // Drawing still queued (shapes drawn by an input handler after the last
  // frame) would otherwise be run by Mesa only when freeglut closes the
  // display at process exit, after LLVM's own teardown, and crash there.
  if (w.open && !w.closedByUser) glFinish();
  if (w.open && !w.closedByUser) glutDestroyWindow(w.glutWindowId);
  // Let freeglut finish the destruction before a new window comes.
  if (w.glutStarted) glutMainLoopEvent();
  w.open = false;
  w.glutWindowId = 0;
  w.keyboardDisplay = nullptr;
}

void swapBuffers() { glutSwapBuffers(); }

void processWindowEvents() {
  if (window().glutStarted) glutMainLoopEvent();
}

void runMainLoop() {
  installStopSignals();
  FrameState& f = frame();
  const std::atomic<bool>& stopSignalled = window().stopSignalled;
  while (!f.exitRequested && !stopSignalled) {
    processWindowEvents();
    if (f.exitRequested || !window().open) break;
    if (uint64_t wait = frameWaitMicros()) {
      std::this_thread::sleep_for(std::chrono::microseconds(wait));
      continue;
    }
    forgetReleasedKeys();
    dispatchFrame();
    swapBuffers();
    noteFrameDone();
  }
  if (stopSignalled) ofLog(OF_LOG_NOTICE, "stopped by signal, closing down");
}

}  // namespace ofInternal

ofAppGlutWindow::~ofAppGlutWindow() {
  if (window().open) closeWindow();
}

void ofAppGlutWindow::setupOpenGL(int width, int height, int mode) {
  openWindow(width, height, mode);
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* app) {
  frame().app = app;
  dispatchSetup();
  runMainLoop();
  destroyApp();
  closeWindow();
}

void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int mode) {
  ofSeedRandom();
  ofInternal::window().glutWindow = window;
  window->setupOpenGL(width, height, mode);
}

void ofRunApp(ofBaseApp* app) {
  ofAppGlutWindow* glutWindow = window().glutWindow;
  if (!glutWindow) {
    ofLog(OF_LOG_FATAL_ERROR, "ofRunApp called before ofSetupOpenGL");
    delete app;
    return;
  }
  glutWindow->runAppViaInfiniteLoop(app);
}

int ofGetScreenWidth() { return glutGet(GLUT_SCREEN_WIDTH); }
int ofGetScreenHeight() { return glutGet(GLUT_SCREEN_HEIGHT); }

void ofSetWindowShape(int width, int height) {
  WindowState& w = window();
  if (!w.open) return;
  if (w.fullscreenPending) {
    // Called from setup: the switch to full screen at the first display
    // still comes and sizes the window; freeglut would apply this reshape
    // after it and undo it. The size is the one to come back to.
    w.windowedWidth = width;
    w.windowedHeight = height;
    noteWindowSize(width, height);
    return;
  }
  glutReshapeWindow(width, height);
  if (!w.fullscreen) {
    w.windowedWidth = width;
    w.windowedHeight = height;
  }
  noteWindowSize(width, height);
}

void ofSetWindowPosition(int x, int y) {
  if (window().open) glutPositionWindow(x, y);
}

void ofSetWindowTitle(const char* title) {
  if (window().open) glutSetWindowTitle(title);
}

void ofSetFullscreen(bool fullscreen) {
  WindowState& w = window();
  if (!w.open || fullscreen == w.fullscreen) return;
  if (fullscreen) {
    glutPositionWindow(0, 0);
    glutFullScreen();
    w.fullscreen = true;
    // Known at once, so the next frame already draws at the new size.
    noteWindowSize(ofGetScreenWidth(), ofGetScreenHeight());
  } else {
    glutLeaveFullScreen();
    glutPositionWindow(0, 0);
    glutReshapeWindow(w.windowedWidth, w.windowedHeight);
    w.fullscreen = false;
    noteWindowSize(w.windowedWidth, w.windowedHeight);
  }
}

void ofToggleFullscreen() { ofSetFullscreen(!window().fullscreen); }

void ofHideCursor() {
  if (window().open) glutSetCursor(GLUT_CURSOR_NONE);
  window().cursorHidden = true;
}

void ofShowCursor() {
  if (window().open) glutSetCursor(GLUT_CURSOR_INHERIT);
  window().cursorHidden = false;
}

void ofSetVerticalSync(bool sync) {
  using SwapIntervalMesa = int (*)(unsigned);
  auto setInterval = reinterpret_cast<SwapIntervalMesa>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
  if (setInterval) setInterval(sync ? 1 : 0);
}
