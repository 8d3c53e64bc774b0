// The window over freeglut: creation, input callbacks, the frame loop and
// teardown on Escape, window close, SIGINT, SIGTERM or SIGHUP, and the last
// teardown when the connection to the X server is lost; and the process's
// standard streams and SIGPIPE, set at its start.
#include "ofAppGlutWindow.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

// Keys. The X server is asked for detectable auto-repeat: a held key then
// repeats as further key-downs of the same physical key, without key-ups in
// between, and those are dropped here, so every press gives one keyPressed
// and one keyReleased however long it is held. freeglut's own repeat filter
// stays off: it tells a repeat from a release by asking the server whether
// the key is down when it reads the release, so a quick re-press that is
// already down by then took the release and the new press for a repeat and
// lost both. A key-up is matched to its key-down by the keycode (the
// physical key), which a modifier changed in between does not change: with
// shift let go first, shift+0 goes down as ')' and comes up as '0'.

// The key event freeglut is handling: freeglut's callbacks give the
// character but not the key, so the keycode is taken where freeglut reads the
// event off its connection, just before it calls them.
struct KeyEvent {
  Display* display = nullptr;
  int type = 0;  // KeyPress or KeyRelease
  unsigned keycode = 0;
};
KeyEvent currentKeyEvent;

// The physical key of the event a key callback is called for. Should the
// event not have been seen, the code itself stands for the key (beyond the
// 8-bit keycodes), as good as freeglut alone can tell.
unsigned physicalKey(int eventType, int code) {
  const KeyEvent& event = currentKeyEvent;
  if (event.type == eventType && event.display && event.display == window().keyboardDisplay)
    return event.keycode;
  return 0x10000u + static_cast<unsigned>(code);
}

using HeldKey = WindowState::HeldKey;

std::vector<HeldKey>::iterator findHeld(unsigned keycode) {
  std::vector<HeldKey>& heldKeys = window().heldKeys;
  return std::find_if(heldKeys.begin(), heldKeys.end(),
                      [&](const HeldKey& held) { return held.keycode == keycode; });
}

// A key released while the window did not have the keyboard never sends its
// release here; it would stay "held" and its next presses would be dropped.
// Asking the server which keys are down is a round trip: every event it sent
// before its answer is in the queue by then. So a held key that is up while
// no event is waiting has had its release seen, or will never get it, and is
// forgotten.
void forgetReleasedKeys() {
  std::vector<HeldKey>& heldKeys = window().heldKeys;
  Display* keyboardDisplay = window().keyboardDisplay;
  if (heldKeys.empty() || !keyboardDisplay) return;
  char keys[32];
  XQueryKeymap(keyboardDisplay, keys);
  if (XEventsQueued(keyboardDisplay, QueuedAlready) != 0) return;
  auto down = [&](const HeldKey& held) {
    return held.keycode < 256 && (keys[held.keycode / 8] & (1 << (held.keycode % 8)));
  };
  heldKeys.erase(std::remove_if(heldKeys.begin(), heldKeys.end(),
                                [&](const HeldKey& held) { return !down(held); }),
                 heldKeys.end());
}

// The process's start, run before any library's or our own initialisation
// and before main:
// - A standard stream the program was started without (closed, not
//   redirected) is opened on /dev/null. Its descriptor would otherwise be
//   the next one handed out, to a movie, a notes file or the X connection,
//   and the console's writes (or the intake's reads) would go there.
// - SIGPIPE is ignored: a console whose reader has gone (a pipe into a
//   program that has ended) then makes writes to it fail, which the console
//   output takes quietly; the default action would end the program in the
//   middle of a session with its movie unfinished.
void startProcess(int, char**, char**) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, as the ones below are open.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
}
__attribute__((section(".preinit_array"), used)) void (*const runAtStart)(int, char**, char**) =
    startProcess;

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
  unsigned keycode = physicalKey(KeyPress, code);
  if (findHeld(keycode) != window().heldKeys.end()) return;  // auto-repeat
  window().heldKeys.push_back({keycode, code});
  dispatchKeyPressed(code);
}

// The release gives the code its press gave.
void keyUp(int code) {
  auto held = findHeld(physicalKey(KeyRelease, code));
  // No press seen for it (pressed elsewhere, or a stray release left by a
  // dialog): no release either.
  if (held == window().heldKeys.end()) return;
  int pressed = held->code;
  window().heldKeys.erase(held);
  dispatchKeyReleased(pressed);
}

void onKeyDown(unsigned char key, int, int) { keyDown(key); }
void onSpecialDown(int key, int, int) { keyDown(key | OF_KEY_MODIFIER); }
void onKeyUp(unsigned char key, int, int) { keyUp(key); }
void onSpecialUp(int key, int, int) { keyUp(key | OF_KEY_MODIFIER); }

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

}  // namespace

// Opening the display. Xvfb (21.1) resets a new connection that reaches it
// while it is taking down another client's, before it has answered; freeglut
// then gives up at once with "failed to open display", and a program started
// while another X client quits would not start. Every XOpenDisplay of the
// program, freeglut's included, comes here: a connection refused that way is
// tried again a few times before the failure is passed on.
extern "C" Display* XOpenDisplay(const char* name) {
  using OpenFunction = Display* (*)(const char*);
  static const OpenFunction openDisplay =
      reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  if (!openDisplay) return nullptr;
  Display* display = openDisplay(name);
  for (int attempt = 1; !display && attempt < 10; attempt++) {
    usleep(20000);
    display = openDisplay(name);
  }
  return display;
}

// Reading events: every event of the program, freeglut's included, is read
// here; a key event's keycode is kept for the key callbacks that follow.
extern "C" int XNextEvent(Display* display, XEvent* event) {
  using NextFunction = int (*)(Display*, XEvent*);
  static const NextFunction nextEvent =
      reinterpret_cast<NextFunction>(dlsym(RTLD_NEXT, "XNextEvent"));
  int result = nextEvent(display, event);
  if (event->type == KeyPress || event->type == KeyRelease)
    currentKeyEvent = {display, event->type, event->xkey.keycode};
  return result;
}

namespace {

void startGlut() {
  if (window().glutStarted) return;
  // freeglut names the program by this in its messages ("freeglut
  // (pointer_rays): failed to open display ..."); kept for its later ones.
  static std::string name = programName();
  int argc = 1;
  char* argv[] = {&name[0], nullptr};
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

  w.keyboardDisplay = glXGetCurrentDisplay();
  Bool detectable = False;
  if (w.keyboardDisplay) XkbSetDetectableAutoRepeat(w.keyboardDisplay, True, &detectable);
  // Without detectable auto-repeat a held key repeats as key-ups and
  // key-downs: only freeglut's filter can tell those from real presses.
  glutIgnoreKeyRepeat(detectable ? 0 : 1);
  if (!detectable)
    ofLog(OF_LOG_WARNING, "this X server cannot report key repeats apart: quick re-presses may be lost");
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
