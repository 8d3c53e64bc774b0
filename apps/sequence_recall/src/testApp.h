// Sequence recall: four petals bound to four samples, chosen by dwelling
// with the pointer; a random ten-note sequence played back one note longer
// each time, and the participant's entries printed for the operator.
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

  void generateSequence();

  float elapsedMillis;
  // Dwell levels: 0..3 the petals, 4 "Play Sequence", 5 "Reset".
  int zoneLevels[6];
  int levelFloor;
  int levelStep;
  int sequenceLength;
  int nbNotesJ;
  int lecteur;
  int seqValues[10];
  bool showCrosshair;
  bool joue;
  bool sequencePlaying;
  bool playLatch;
  std::string strPiste[10];
  std::string strUser[10];
  ofTrueTypeFont statusFont;
  ofSoundPlayer zoneSounds[4];
  ofPolyline zoneOutlines[6];

  bool recording;
  ofImage screenGrab;
  ofQtSaver movieSaver;
};
