#include "testApp.h"

// Level of each band, also its grey; band 0 is the top one.
int zoneLevels[5];

// A band hovered for days would run its level past the range of an int;
// it stops here instead, far above the white it shows from 255 on.
static const int kLevelCap = 1 << 30;

void testApp::setup() {
  ofSetVerticalSync(true);
  ofBackgroundHex(0x333333, 255);
  ofSetFrameRate(60);
  ofHideCursor();

  for (int k = 0; k < 5; k++) zoneLevels[k] = 0;

  // The top band plays the fifth drone, the bottom band the first.
  zoneSounds[4].loadSound("WeirdDroneyPan1.wav", false);
  zoneSounds[3].loadSound("WeirdDroneyPan2.wav", false);
  zoneSounds[2].loadSound("WeirdDroneyPan3.wav", false);
  zoneSounds[1].loadSound("WeirdDroneyPan4.wav", false);
  zoneSounds[0].loadSound("WeirdDroneyPan5.wav", false);
}

void testApp::update() {
  ofSoundUpdate();
  ofGrabStep(recording, screenGrab, movieSaver);
}

void testApp::draw() {
  int w = ofGetWidth();
  int h = ofGetHeight();

  for (int k = 0; k < 5; k++) {
    int top = (k * h) / 5;
    int bottom = ((k + 1) * h) / 5;
    int level = zoneLevels[k];
    ofSetColor(level, level, level);
    // Crossed diagonals: a triangle on the top edge and one on the bottom
    // edge meeting at the band's centre.
    ofBeginShape();
    ofVertex(w, top);
    ofVertex(0, top);
    ofVertex(w, bottom);
    ofVertex(0, bottom);
    ofEndShape(false);

    zoneOutlines[k].clear();
    zoneOutlines[k].addVertex(0, top, 0);
    zoneOutlines[k].addVertex(w, top, 0);
    zoneOutlines[k].addVertex(w, bottom, 0);
    zoneOutlines[k].addVertex(0, bottom, 0);
  }

  ofPoint pointer(static_cast<float>(mouseX), static_cast<float>(mouseY));
  for (int k = 0; k < 5; k++) {
    if (zoneOutlines[k].inside(pointer)) {
      zoneLevels[k] = zoneLevels[k] <= kLevelCap - 8 ? zoneLevels[k] + 8 : kLevelCap;
      // A drone plays to its end; hovering only starts one that is silent.
      if (!zoneSounds[k].getIsPlaying()) zoneSounds[k].play();
    } else if (zoneLevels[k] > 0) {
      zoneLevels[k] -= 4;
    }
  }

  ofSetColor(255, 255, 255);
  ofCircle(mouseX, mouseY, 25);
}

void testApp::keyPressed(int key) {
  if (key == 'x' || key == 'c') ofRecordingKey(key, recording, movieSaver, 256);
  if (key == ' ') {
    ofToggleFullscreen();
    ofHideCursor();
  }
}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {
  if (recording) ofDrawPointerMarker(mouseX, mouseY);
}

void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
