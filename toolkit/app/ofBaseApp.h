// The application base class: the operations a program overrides, in the
// framework's slot order, and the pointer position the toolkit keeps for it.
#pragma once
#include <string>
#include <vector>

#include "ofVectors.h"

struct ofDragInfo {
  std::vector<std::string> files;
  ofPoint position;
};

struct ofMessage {
  std::string message;
};

class ofBaseSoundInput {
 public:
  virtual ~ofBaseSoundInput() = default;
  virtual void audioIn(float*, int, int, int, unsigned long long) {}
  virtual void audioIn(float*, int, int) {}
  virtual void audioReceived(float*, int, int) {}
};

class ofBaseSoundOutput {
 public:
  virtual ~ofBaseSoundOutput() = default;
  virtual void audioOut(float*, int, int, int, unsigned long long) {}
  virtual void audioOut(float*, int, int) {}
  virtual void audioRequested(float*, int, int) {}
};

class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
 public:
  ~ofBaseApp() override = default;

  virtual void setup() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void exit() {}

  virtual void windowResized(int, int) {}

  virtual void keyPressed(int) {}
  virtual void keyReleased(int) {}

  virtual void mouseMoved(int, int) {}
  virtual void mouseDragged(int, int, int) {}
  virtual void mousePressed(int, int, int) {}
  virtual void mouseReleased() {}
  virtual void mouseReleased(int, int, int) {}

  virtual void dragEvent(ofDragInfo) {}
  virtual void gotMessage(ofMessage) {}

  virtual void windowEntry(int) {}

  // Written by the toolkit after each pointer handler has run.
  int mouseX = 0, mouseY = 0;
};
