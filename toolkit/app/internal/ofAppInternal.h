// Toolkit-internal: the one window and frame state, and the dispatch of
// frames and input events to the app. The GLUT main loop and the test runner
// both go through these functions, so tests exercise the same code.
#pragma once
#ifndef OF_INTERNAL_app
#error "ofAppInternal.h is internal to the toolkit: a program uses the public headers (ofMain.h)"
#endif
#include <atomic>
#include <cstdint>
#include <vector>

class ofAppGlutWindow;
class ofBaseApp;
struct _XDisplay;

namespace ofInternal {

struct WindowState {
  bool open = false;
  int glutWindowId = 0;
  int width = 0, height = 0;               // current drawable size
  int windowedWidth = 0, windowedHeight = 0;  // size to go back to from full screen
  int mode = 0;                            // OF_WINDOW or OF_FULLSCREEN
  bool fullscreen = false;
  bool fullscreenPending = false;          // OF_FULLSCREEN: taken at the first display
  bool cursorHidden = false;

  // The GLUT side: one window of one process.
  ofAppGlutWindow* glutWindow = nullptr;  // the one main() set up
  bool glutStarted = false;
  bool closedByUser = false;
  // Keys held down, in press order, to drop auto-repeats and match releases
  // to presses: the physical key (X keycode) and the code its press gave
  // (a character, or a special key with OF_KEY_MODIFIER).
  struct HeldKey {
    unsigned keycode;
    int code;
  };
  std::vector<HeldKey> heldKeys;
  _XDisplay* keyboardDisplay = nullptr;  // freeglut's connection, asked which keys are down
  int buttonsDown = 0;                   // bit per pointer button
  // Set by the SIGINT, SIGTERM and SIGHUP handler.
  std::atomic<bool> stopSignalled{false};
};

struct FrameState {
  ofBaseApp* app = nullptr;
  float targetRate = 0;       // 0: unlimited
  float measuredRate = 0;
  int frameNum = 0;
  uint64_t lastFrameMicros = 0;     // cadence anchor of the limiter
  uint64_t lastFrameEndMicros = 0;  // for the measured rate
  bool exitRequested = false;
  int mouseX = 0, mouseY = 0;  // latest pointer position (ofGetMouseX/Y)
  uint64_t (*clock)() = nullptr;  // simulated time of a test; nullptr: the steady clock
};

WindowState& window();
FrameState& frame();

// Window (GLUT).
void openWindow(int width, int height, int mode);
void closeWindow();
void swapBuffers();
void processWindowEvents();   // one pass over pending window-system events
void runMainLoop();           // until exit is requested
// SIGINT, SIGTERM or SIGHUP came: the main loop ends at its next pass; a
// loop of its own (the alert box's) ends too.
bool stopSignalReceived();
void noteWindowSize(int width, int height);

// Dispatch to the app.
void dispatchSetup();
void dispatchFrame();         // update, automatic clear, draw (no swap)
void dispatchKeyPressed(int key);
void dispatchKeyReleased(int key);
void dispatchMouseMoved(int x, int y);
void dispatchMouseDragged(int x, int y, int button);
void dispatchMousePressed(int x, int y, int button);
void dispatchMouseReleased(int x, int y, int button);
void dispatchWindowResized(int width, int height);
void destroyApp();

// Keeps the frame timing (measured rate, limiter).
uint64_t nowMicros();
// The target rate's period; 0 when frames are not limited.
uint64_t framePeriodMicros(float targetRate);
// Replaces the clock of the frame timing (nullptr: the steady clock again),
// so that tests can run the pacing on simulated time.
void setFrameClock(uint64_t (*clock)());
void noteFrameDone();
// How long the main loop naps before it looks again: 0 when a frame is due,
// otherwise the time to the next frame, at most 1 ms so that input is
// handled between frames.
uint64_t frameWaitMicros();

}  // namespace ofInternal
