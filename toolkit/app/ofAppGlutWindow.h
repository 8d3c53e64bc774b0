// The GLUT window the programs' main() builds on the stack. It owns the
// single window of the process and the frame loop that drives the app.
#pragma once

class ofBaseApp;

class ofAppGlutWindow {
 public:
  ofAppGlutWindow() = default;
  ofAppGlutWindow(const ofAppGlutWindow&) = delete;
  ofAppGlutWindow& operator=(const ofAppGlutWindow&) = delete;
  ~ofAppGlutWindow();

  // Creates the window (at the top-left corner; full screen at once in
  // OF_FULLSCREEN mode) with its GL context.
  void setupOpenGL(int width, int height, int mode);
  // Runs setup, then frames until Escape, a closed window or SIGINT/SIGTERM;
  // deletes the app before returning.
  void runAppViaInfiniteLoop(ofBaseApp* app);
};
