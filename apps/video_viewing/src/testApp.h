// Video viewing session: the console intake, then three videos played one
// after another in a fixed area of a 1024 x 768 window, each recorded into
// a movie of that area in the session folder, with the pointer marker.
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

  int currentVideo;
  int videoNumber;
  int previousMouseX, previousMouseY;
  int movieWidth, movieHeight;
  bool videoRecording;
  float startMillis;
  float elapsedMillis;
  std::string sessionName;
  std::string participantNotes;
  ofVideoPlayer videos[4];

  ofImage screenGrab;
  ofQtSaver movieSaver;
  bool recording;
};
