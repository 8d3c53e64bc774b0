// One picture, sharp in a window tied to the pointer, a 10-pixel mosaic in
// a ring around that window and sparse 30-pixel squares further out.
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

  ofImage pictureImage;   // drawn whole every frame
  ofPixels picturePixels;  // the same file; the mosaic takes its colours
  // This frame's squares: four corners (x, y) and four colours (RGBA, 0 to 1)
  // each, kept from frame to frame for their storage.
  std::vector<float> squareCorners, squareColours;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
