#include "testApp.h"

namespace {
// Offset along each axis of a point 70 px from the pointer at 45 degrees.
const double D = 49.49748029594534;
}

void testApp::setup() {
  ofBackground(10, 10, 20, 255);
  ofSetFrameRate(60);
  ofEnableAlphaBlending();
  jitter = 40;
  ofHideCursor();
}

void testApp::update() { ofGrabStep(recording, screenGrab, movieSaver); }

void testApp::draw() {
  int W = ofGetWidth();
  int H = ofGetHeight();
  int mx = mouseX, my = mouseY;
  float R = static_cast<float>(jitter);
  float h = static_cast<float>(jitter / 2);
  float x, y;  // each vertex draws its y offset before its x offset

  ofSetColor(255, 255, 255, 128);
  ofSetLineWidth(1.0);

  // 1: left edge, up-left of the pointer, left middle.
  ofBeginShape();
  y = 0 + ofRandom(R); ofVertex(10, y);
  y = static_cast<float>(my - D + ofRandom(h)); x = static_cast<float>(mx - D + ofRandom(h)); ofVertex(x, y);
  ofVertex(0, 0.5f * H);
  ofEndShape(false);

  // 2: top-left, top middle, above the pointer.
  ofBeginShape();
  x = 0 + ofRandom(R); ofVertex(x, 10);
  ofVertex(0.5f * W, 0);
  y = static_cast<float>(my - 70) + ofRandom(h); x = mx + ofRandom(h); ofVertex(x, y);
  ofEndShape(false);

  // 3: top middle, top-right, up-right of the pointer.
  ofBeginShape();
  x = 0.5f * W + ofRandom(R); ofVertex(x, 10);
  ofVertex(W, 0);
  y = static_cast<float>(my - D + ofRandom(h)); x = static_cast<float>(mx + D + ofRandom(h)); ofVertex(x, y);
  ofEndShape(false);

  // 4: top-right, right middle, right of the pointer.
  ofBeginShape();
  y = 0 - ofRandom(R); ofVertex(W, y);
  x = W - ofRandom(R); ofVertex(x, 0.5f * H + 10);
  y = my + ofRandom(h); x = static_cast<float>(mx + 70) + ofRandom(h); ofVertex(x, y);
  ofEndShape(false);

  // 5: down-right of the pointer, right middle, bottom-right.
  ofBeginShape();
  y = static_cast<float>(my + D + ofRandom(h)); x = static_cast<float>(mx + D + ofRandom(h)); ofVertex(x, y);
  y = 0.5f * H + ofRandom(h); ofVertex(W, y);
  y = H + ofRandom(R); ofVertex(W, y);
  ofEndShape(false);

  // 6: below the pointer, bottom-right, bottom middle.
  ofBeginShape();
  y = static_cast<float>(my + 70) + ofRandom(h); x = mx + ofRandom(h); ofVertex(x, y);
  y = H - ofRandom(R); x = W - ofRandom(R); ofVertex(x, y);
  y = H - ofRandom(R); x = 0.5f * W + ofRandom(R); ofVertex(x, y);
  ofEndShape(false);

  // 7: down-left of the pointer, bottom middle, bottom-left.
  ofBeginShape();
  y = static_cast<float>(my + D + ofRandom(h)); x = static_cast<float>(mx - D + ofRandom(h)); ofVertex(x, y);
  y = H - ofRandom(R); x = 0.5f * W + ofRandom(R); ofVertex(x, y);
  y = H + ofRandom(R); x = 0 + ofRandom(R); ofVertex(x, y);
  ofEndShape(false);

  // 8: left middle, left of the pointer, bottom-left.
  ofBeginShape();
  y = 0.5f * H + ofRandom(R); ofVertex(0, y);
  y = my + ofRandom(h); x = static_cast<float>(mx - 70) + ofRandom(h); ofVertex(x, y);
  y = H + ofRandom(R); x = 0 + ofRandom(R); ofVertex(x, y);
  ofEndShape(false);
}

void testApp::keyPressed(int key) {
  ofRecordingKey(key, recording, movieSaver, 768);
  if (key == ' ') ofToggleFullscreen();
  if (key == OF_KEY_RETURN) ofHideCursor();
}

void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {
  // At the previous event's position: mouseX/mouseY are updated after this.
  if (recording) ofDrawPointerMarker(mouseX, mouseY);
}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
