// Dwell letter board: three lettered squares and a disc whose grey rises
// while the pointer rests on them, a red square latched once a zone
// triggers, and a disc label taken from where the pointer was shortly
// before it came back to a marked position.
#pragma once

#include <string>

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

  ofTrueTypeFont letterFont;
  std::string discLabel;
  bool zoneHit[4];
  int previousMouseX, previousMouseY;
  int olderMouseX, olderMouseY;
  int markedMouseX, markedMouseY;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
