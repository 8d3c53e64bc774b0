// The window over freeglut: creation, input callbacks, the frame loop and
// teardown on Escape, window close, SIGINT, SIGTERM or SIGHUP, and the last
// teardown when the connection to the X server is lost.
#include "ofAppGlutWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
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
#include "ofLog.h"
#include "ofUtils.h"

using namespace ofInternal;

namespace {

std::atomic<bool> stopSignalled{false};
bool glutStarted = false;
bool windowClosedByUser = false;

// Characters held down, in press order. A key-up can arrive with another
// code than its key-down when a modifier was released first (shift+0 giving
// ')' down and '0' up); the release is then matched to the held key.
std::vector<int> heldKeys;

void onStopSignal(int) { stopSignalled = true; }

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

void onKeyDown(unsigned char key, int, int) {
  heldKeys.push_back(key);
  dispatchKeyPressed(key);
}

void onKeyUp(unsigned char key, int, int) {
  int code = key;
  auto it = std::find(heldKeys.begin(), heldKeys.end(), code);
  if (it == heldKeys.end() && !heldKeys.empty()) it = heldKeys.end() - 1;
  if (it != heldKeys.end()) {
    code = *it;
    heldKeys.erase(it);
  }
  dispatchKeyReleased(code);
}

void onSpecialDown(int key, int, int) { dispatchKeyPressed(key | OF_KEY_MODIFIER); }
void onSpecialUp(int key, int, int) { dispatchKeyReleased(key | OF_KEY_MODIFIER); }

int buttonsDown = 0;

void onMouseButton(int button, int state, int x, int y) {
  if (state == GLUT_DOWN) {
    buttonsDown |= 1 << button;
    dispatchMousePressed(x, y, button);
  } else {
    buttonsDown &= ~(1 << button);
    dispatchMouseReleased(x, y, button);
  }
}

void onMotion(int x, int y) {
  int button = 0;
  while (button < 8 && !(buttonsDown & (1 << button))) button++;
  dispatchMouseDragged(x, y, button < 8 ? button : 0);
}

void onPassiveMotion(int x, int y) { dispatchMouseMoved(x, y); }

void onClose() {
  windowClosedByUser = true;
  window().open = false;
  frame().exitRequested = true;
}

std::string programName() {
  std::string path = ofInternal::executablePath();
  return path.empty() ? "suite" : path.substr(path.find_last_of('/') + 1);
}

void startGlut() {
  if (glutStarted) return;
  int argc = 1;
  char name[] = "suite";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  XSetIOErrorHandler(onDisplayLost);
  glutStarted = true;
}

}  // namespace

namespace ofInternal {

bool stopSignalReceived() { return stopSignalled; }

void noteWindowSize(int width, int height) {
  WindowState& w = window();
  w.width = width;
  w.height = height;
}

void openWindow(int width, int height, int mode) {
  startGlut();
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
  windowClosedByUser = false;
  heldKeys.clear();
  buttonsDown = 0;

  glewExperimental = GL_TRUE;
  GLenum glewStatus = glewInit();
  if (glewStatus != GLEW_OK)
    ofLog(OF_LOG_ERROR, "GLEW could not start: %s",
          reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));

  glutIgnoreKeyRepeat(1);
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
  if (w.open && !windowClosedByUser) glFinish();
  if (w.open && !windowClosedByUser) glutDestroyWindow(w.glutWindowId);
  // Let freeglut finish the destruction before a new window comes.
  if (glutStarted) glutMainLoopEvent();
  w.open = false;
  w.glutWindowId = 0;
}

void swapBuffers() { glutSwapBuffers(); }

void processWindowEvents() {
  if (glutStarted) glutMainLoopEvent();
}

void runMainLoop() {
  installStopSignals();
  FrameState& f = frame();
  while (!f.exitRequested && !stopSignalled) {
    processWindowEvents();
    if (f.exitRequested || !window().open) break;
    if (!frameDue()) {
      uint64_t period = static_cast<uint64_t>(1e6 / f.targetRate);
      uint64_t due = f.lastFrameMicros + period;
      uint64_t now = nowMicros();
      uint64_t wait = due > now ? due - now : 0;
      // Short naps keep input responsive between frames.
      std::this_thread::sleep_for(std::chrono::microseconds(std::min<uint64_t>(wait, 1000)));
      continue;
    }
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

namespace {
ofAppGlutWindow* currentWindow = nullptr;
}

void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int mode) {
  ofSeedRandom();
  currentWindow = window;
  window->setupOpenGL(width, height, mode);
}

void ofRunApp(ofBaseApp* app) {
  if (!currentWindow) {
    ofLog(OF_LOG_FATAL_ERROR, "ofRunApp called before ofSetupOpenGL");
    delete app;
    return;
  }
  currentWindow->runAppViaInfiniteLoop(app);
}

int ofGetScreenWidth() { return glutGet(GLUT_SCREEN_WIDTH); }
int ofGetScreenHeight() { return glutGet(GLUT_SCREEN_HEIGHT); }

void ofSetWindowShape(int width, int height) {
  WindowState& w = window();
  if (!w.open) return;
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
