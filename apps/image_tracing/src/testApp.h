// Picture tracing session: the console intake, then the pictures of one set
// shown one by one while the participant explores them with the pointer;
// per picture the pointer's trace is collected, shown on request, saved as
// two screenshots and drawn into an EPS file.
#pragma once
#include "ofMain.h"
#include "ofRecordingControls.h"
#include "ofxVectorGraphics.h"

class testApp : public ofBaseApp {
 public:
  void setup() override;
  void update() override;
  void draw() override;

  void windowResized(int w, int h) override;
  void keyPressed(int key) override;
  void keyReleased(int key) override;
  void mouseMoved(int x, int y) override;
  void mouseDragged(int x, int y, int button) override;
  void mousePressed(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void dragEvent(ofDragInfo dragInfo) override;
  void gotMessage(ofMessage msg) override;

  ofPoint tracePoints[3000];
  ofxVectorGraphics vectorDrawing;
  ofImage setImages[20];  // slot 0: screenshots; slots 1 to 19: the pictures
  int tracePointCount;
  int currentImage;
  int setNumber;
  int imageCount;
  bool imageShown;
  bool tracingOn;
  bool traceShown;
  bool markerShown;
  float elapsedMillis;
  float startMillis;
  std::string sessionName;
  std::string participantNotes;
  ofDirectory setDirectory;

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
