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
  // Every frame starts with the grid paper copied over the whole window,
  // background included: the frame's own clear would only be painted over,
  // and on a software renderer the copy then has to wait for it.
  ofSetBackgroundAuto(false);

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

namespace {
// Steps 1 to 3 of draw: grid lines every 20 px and a dot at every crossing,
// the dots in the fill mode in force.
void drawGrid(int W, int H) {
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
}
}  // namespace

void testApp::drawGridPaper(int W, int H) {
  ofFbo& paper = gridPaper[ofGetFill() ? 1 : 0];
  ofColor& paperBackground = gridPaperBackground[ofGetFill() ? 1 : 0];
  ofColor background = ofGetBackground();
  // Without the paper the frame is cleared and drawn as it stands.
  auto drawDirectly = [&] {
    ofClear(background.r, background.g, background.b, background.a);
    drawGrid(W, H);
  };
  if (W <= 0 || H <= 0) return drawDirectly();
  if (!paper.isAllocated() || paper.getWidth() != W || paper.getHeight() != H ||
      !(paperBackground == background)) {
    paper.allocate(W, H);
    if (!paper.isAllocated()) return drawDirectly();  // no off-screen buffer
    // The window's own viewport and projection, so that every line and dot
    // covers the pixels it covers in the window.
    paper.begin(false);
    ofClear(background.r, background.g, background.b, background.a);
    drawGrid(W, H);
    paper.end();
    paperBackground = background;
  } else {
    // The drawing state the grid leaves behind.
    ofSetLineWidth(1.0);
    ofSetColor(230, 230, 230);
  }
  // The paper covers the whole window, background included: one copy,
  // pixel for pixel.
  paper.copyToDrawBuffer();
}

void testApp::draw() {
  int W = ofGetWidth(), H = ofGetHeight();

  // The grid is the same in every frame of one window size and fill mode:
  // drawn anew each frame, its 5,760 dots at full screen held the program
  // far below its frame rate.
  drawGridPaper(W, H);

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
