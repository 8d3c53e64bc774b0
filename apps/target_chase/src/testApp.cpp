/*
 * Moves a target to a new random place each time the pointer reaches it, and counts the hits.
 * Updates only grow the disc; draw picks the target, paints it and tests the pointer, and a hit
 * raises needNewTarget for the next draw to act on.
 */
#include "testApp.h"

void testApp::setup() {
  ofBackgroundHex(0x222222, 255);
  ofSetBackgroundAuto(true);
  ofSetCircleResolution(64);
  ofEnableAlphaBlending();
  ofHideCursor();
  needNewTarget = true;
  score = 1;
}

void testApp::update() {
  // Divided by 20 when drawn, this adds 0.65 px of radius per update: 100 updates give 65 px.
  targetGrowth += 13;
  ofGrabStep(recording, screenGrab, movieSaver);
}

void testApp::draw() {
  ofSetHexColor(0xffffff);
  if (needNewTarget) {
    // The old position has to be saved before the new draw overwrites it, as the connecting line
    // starts there.
    previousTargetX = targetX;
    previousTargetY = targetY;
    // Keeps centres 50 px off the borders: a 1024 px width gives 50 up to 974.
    targetX = static_cast<int>(ofRandom(ofGetWidth() - 100) + 50);
    targetY = static_cast<int>(ofRandom(ofGetHeight() - 100) + 50);
    needNewTarget = false;
  }
  ofCircle(previousTargetX, previousTargetY, 3);
  ofLine(previousTargetX, previousTargetY, targetX, targetY);
  ofCircle(targetX, targetY, targetGrowth / 20);

  ofSetHexColor(0x555555);
  ofCircle(targetX, targetY, 2);

  // The disc's radius plays no part: the hit square is fixed.
  if (targetX - 74 <= mouseX && mouseX <= targetX + 74 && targetY - 74 <= mouseY &&
      mouseY <= targetY + 74) {
    needNewTarget = true;
    targetGrowth = 0;
    score += 1;
  }

  ofSetHexColor(0xffffff);
  ofDrawBitmapString(ofToString(ofGetElapsedTimeMillis() / 1000) + "s, scor: " + ofToString(score),
                     -1, 9);
}

void testApp::keyPressed(int key) {
  ofRecordingKey(key, recording, movieSaver, 768);
  if (key == ' ') ofToggleFullscreen();
  if (key == OF_KEY_RETURN) ofHideCursor();
}

void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {
  // At the previous event's position: mouseX/mouseY are updated after this.
  if (recording) ofDrawPointerMarker(mouseX, mouseY, ofMarkerStyle::ThinLines);
}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
