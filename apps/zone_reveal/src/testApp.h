// Shows a front picture and tracks the third of the window the pointer is
// in; the eye-tracking program's trigger reveals the back picture with the
// letter of that third.
#pragma once
#include "ofMain.h"
#include "ofRecordingControls.h"
#include "ofxOsc.h"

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

  int updateCount;
  int lastHandledUpdate;
  ofxOscReceiver oscReceiver;
  int gazeTrigger;
  int currentZone;
  ofImage frontImage;
  ofImage backImage;
  ofTrueTypeFont letterFont;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
