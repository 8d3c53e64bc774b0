// Pointer rays: eight translucent white triangles from the window border to a
// ring around the pointer, jittered every frame.
#pragma once
#include "ofMain.h"
#include "ofRecordingControls.h"

class testApp : public ofBaseApp {
 public:
  void setup() override;
  void update() override;
  void draw() override;

  void keyPressed(int key) override;
  void keyReleased(int key) override;
  void mouseMoved(int x, int y) override;
  void mouseDragged(int x, int y, int button) override;
  void mousePressed(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void windowResized(int w, int h) override;
  void dragEvent(ofDragInfo dragInfo) override;
  void gotMessage(ofMessage msg) override;

  int jitter;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
