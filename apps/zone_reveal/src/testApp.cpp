/*
 * Switches between two pictures on a trigger received over OSC, and remembers which third of the
 * window the pointer was in. While gazeTrigger is 0, draw keeps currentZone up to date; with
 * another value it stops tracking, so the letter shown belongs to the last zone before the switch.
 */
#include "testApp.h"

#include <iostream>

#include "ofGaze.h"

void testApp::setup() {
  ofBackground(255, 255, 255, 255);
  ofSetVerticalSync(true);
  ofSetFrameRate(120);
  ofEnableAlphaBlending();
  ofHideCursor();

  backImage.loadImage("images/arriere.png");
  frontImage.loadImage("images/avant.png");

  oscReceiver.setup(12345);

  letterFont.loadFont("type/verdana.ttf", 420, true, false, true, 0.4, 72);
}

void testApp::update() {
  updateCount++;

  // At most one message in any 11 updates: the sender repeats its trigger
  // far faster than the pictures should change.
  ofxOscDrain(oscReceiver, [&](const ofxOscMessage& m) {
    // After a message taken at update 20, the next can be taken at update 31. Those arriving
    // between are drained and dropped, not kept for later.
    if (updateCount - lastHandledUpdate > 10) {
      lastHandledUpdate = updateCount;
      if (ofIsGazeMessage(m)) {
        gazeTrigger = m.getArgAsInt32(2);
        std::cout << " a: " << gazeTrigger << "\n";
      }
    }
  });

  ofGrabStep(recording, screenGrab, movieSaver);
}

void testApp::draw() {
  int W = ofGetWidth(), H = ofGetHeight();

  if (gazeTrigger == 0) {
    // A pointer exactly on a border keeps the zone it came from.
    int t = W / 3;
    // For a width of 1024, t is 341: zone 1 ends at 340, zone 2 covers 342 to 681 and zone 3
    // starts at 683.
    if (mouseX < t) currentZone = 1;
    if (mouseX > t && mouseX < 2 * t) currentZone = 2;
    if (mouseX > 2 * t) currentZone = 3;

    // The current colour tints images, and the letter branch leaves it black, so white is set
    // before each picture.
    ofSetColor(255, 255, 255);
    frontImage.draw(0, 0, W, H);

    std::cout << currentZone << "\n";
  } else {
    ofSetColor(255, 255, 255);
    backImage.draw(0, 0, W, H);

    ofSetColor(0, 0, 0);
    float x = static_cast<float>(W / 2 - 200);
    if (currentZone == 1) letterFont.drawString("A", x, 400.0);
    if (currentZone == 2) letterFont.drawString("B", x, 400.0);
    if (currentZone == 3) letterFont.drawString("C", x, 400.0);
  }
}

void testApp::keyPressed(int key) {
  if (key == ' ') {
    ofToggleFullscreen();
    ofHideCursor();
  }
  ofRecordingKey(key, recording, movieSaver, 768);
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
