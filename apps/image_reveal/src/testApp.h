// A hidden picture revealed through a soft brush lens that follows the
// pointer, composited over the background picture by a fragment shader.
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

  ofImage hiddenImage;      // "A.jpg", seen only through the lens
  ofImage backgroundImage;  // "B.jpg"
  ofImage brushImage;       // "brush.png", the lens profile
  ofFbo maskFbo;            // brush painted on opaque black; red is the mask
  ofFbo revealFbo;          // the hidden picture weighted by the mask
  ofShader maskShader;
  bool pointerMoved;        // no lens until the pointer has moved once

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
