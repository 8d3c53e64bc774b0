// Drives an application object frame by frame for the program tests: a real
// window and GL context (under Xvfb), events injected through the same
// dispatch code as the main loop, and the window's pixels read back.
#pragma once
#include <string>
#include <vector>

#include "ofBaseApp.h"
#include "ofColor.h"
#include "ofConstants.h"

class ofAppTestRunner {
 public:
  // Opens the window and takes ownership of the app; setup runs on start().
  ofAppTestRunner(ofBaseApp* app, int width, int height, int mode = OF_WINDOW);
  ~ofAppTestRunner();  // destroys the app, then the window
  ofAppTestRunner(const ofAppTestRunner&) = delete;
  ofAppTestRunner& operator=(const ofAppTestRunner&) = delete;

  void start();               // setup, once
  void frame(int count = 1);  // update, clear, draw, swap; per frame
  void keyPress(int key);
  void keyRelease(int key);
  void key(int key);          // press then release
  void mouseMove(int x, int y);
  void mouseDrag(int x, int y, int button = 0);
  void mousePress(int x, int y, int button = 0);
  void mouseRelease(int x, int y, int button = 0);

  bool exitRequested() const;
  // The app was destroyed (by finish()); the pointer is then dangling.
  void finish();              // tears down like the main loop's end

  // Window pixels, RGB, top row first.
  std::vector<unsigned char> pixels() const;
  ofColor pixel(int x, int y) const;
  int width() const;
  int height() const;
  bool savePpm(const std::string& path) const;  // for looking at a failing case

  template <class App>
  App& app() { return *static_cast<App*>(app_); }

 private:
  ofBaseApp* app_;
  bool started_ = false;
  bool finished_ = false;
};
