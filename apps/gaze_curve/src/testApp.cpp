#include "testApp.h"

#include <iostream>

#include "ofGaze.h"

namespace {
const int curveCapacity = sizeof(testApp::curvePoints) / sizeof(testApp::curvePoints[0]);
}

void testApp::setup() {
  ofBackground(255, 255, 255, 255);
  ofSetVerticalSync(true);
  ofSetFrameRate(120);
  ofEnableAlphaBlending();
  ofHideCursor();

  oscReceiver.setup(12345);

  previousGazeX = 300;
  previousGazeY = 250;
}

void testApp::update() {
  updatesSinceLastPoint++;

  ofxOscDrain(oscReceiver, [&](const ofxOscMessage& m) {
    if (ofIsGazeMessage(m)) {
      gazeX = m.getArgAsInt32(0);
      gazeY = m.getArgAsInt32(1);
      gazeState = m.getArgAsInt32(3);
    }
  });

  // The point lies where the gaze stood two updates ago: the sender's state
  // code comes a little after the eyes have settled.
  if (gazeState == 4 && olderGazeX > 2 && olderGazeY > 2 && updatesSinceLastPoint > 20) {
    updatesSinceLastPoint = 0;
    addCurvePoint();
  }

  olderGazeX = previousGazeX;
  olderGazeY = previousGazeY;
  previousGazeX = gazeX;
  previousGazeY = gazeY;

  std::cout << gazeState << " a: " << gazeX << " b : " << olderGazeX << "\n";

  ofGrabStep(recording, screenGrab, movieSaver);
}

void testApp::addCurvePoint() {
  if (curvePointCount >= curveCapacity - 1) {
    if (!curveFullReported)
      ofLog(OF_LOG_WARNING,
            "gaze_curve: the curve is full (%d points); no point is added until 'r' empties it",
            curvePointCount);
    curveFullReported = true;
    return;
  }
  curvePoints[curvePointCount].x = static_cast<float>(olderGazeX);
  curvePoints[curvePointCount].y = static_cast<float>(olderGazeY);
  curvePointCount++;
}

void testApp::draw() {
  int W = ofGetWidth(), H = ofGetHeight();

  for (int x = 0; x < W; x += 20) {
    ofSetLineWidth(1.0);
    ofSetColor(245, 245, 245);
    ofLine(x, 0, x, H);
  }
  for (int y = 0; y < H; y += 20) ofLine(0, y, W, y);
  for (int y = 0; y < H; y += 20) {
    for (int x = 0; x < W; x += 20) {
      ofSetColor(230, 230, 230);
      ofCircle(x, y, 1.0);
    }
  }

  ofNoFill();
  ofSetLineWidth(5.0);
  ofSetColor(50, 170, 230, 126);

  // The element after the last point is the last vertex: it only steers
  // the curve's end.
  vectorDrawing.beginShape();
  for (int i = 0; i <= curvePointCount; i++)
    vectorDrawing.curveVertex(curvePoints[i].x, curvePoints[i].y);
  vectorDrawing.endShape(false);

  // With no stored point the preview has nowhere to start: nothing is drawn.
  if (gazeState == 2 && curvePointCount > 0) {
    const ofPoint& last = curvePoints[curvePointCount - 1];
    ofLine(last.x, last.y, static_cast<float>(gazeX), static_cast<float>(gazeY));
  }
}

void testApp::keyPressed(int key) {
  if (key == 'r') {
    curvePointCount = 0;
    curveFullReported = false;
  }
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

// A press adds the delayed gaze position at once, whatever the state code.
void testApp::mousePressed(int, int, int) { addCurvePoint(); }

void testApp::mouseReleased(int, int, int) {}
void testApp::windowResized(int, int) {}
void testApp::dragEvent(ofDragInfo) {}
void testApp::gotMessage(ofMessage) {}
