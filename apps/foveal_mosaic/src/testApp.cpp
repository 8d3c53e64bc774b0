#include "testApp.h"

// Counts periphery cells across cells and frames: every third one gets a
// 30-pixel square, so the sparse squares drift from frame to frame.
static int peripheryCounter = 0;

// The stored pointer grows by (200, 170) every frame without a pointer
// event. Past this value every picture cell is already in the periphery, so
// stopping the growth there changes nothing on screen and keeps mouseX,
// mouseY and the bounds computed from them far from overflowing.
static const int pointerShiftLimit = 1 << 30;

//--------------------------------------------------------------
void testApp::setup() {
  ofBackground(0, 0, 0, 255);
  ofSetFrameRate(90);
  ofEnableAlphaBlending();
  ofHideCursor();

  pictureImage.loadImage("images/image.jpg");
  ofLoadImage(picturePixels, "images/image.jpg");
}

//--------------------------------------------------------------
void testApp::update() {
  ofGrabStep(recording, screenGrab, movieSaver);

  if (mouseX < pointerShiftLimit) mouseX += 200;
  if (mouseY < pointerShiftLimit) mouseY += 170;
}

//--------------------------------------------------------------
void testApp::draw() {
  int halfW = ofGetWidth() / 2;
  int halfH = ofGetHeight() / 2;
  float pictureW = pictureImage.getWidth();
  float pictureH = pictureImage.getHeight();
  int mx = mouseX;
  int my = mouseY;

  ofSetHexColor(0xffffff);
  pictureImage.draw(halfW + 3 + pictureW * -0.5f, halfH + 3 + pictureH * -0.5f);

  // The squares go to the renderer as one array of quads, in the order they
  // were computed, each vertex with its square's colour: one draw call in
  // place of a few thousand, with the same vertices and colours as drawing
  // them one at a time.
  squareCorners.clear();
  squareColours.clear();
  auto addSquare = [&](float x, float y, float size, const ofColor& c) {
    const float corners[8] = {x, y, x + size, y, x + size, y + size, x, y + size};
    squareCorners.insert(squareCorners.end(), corners, corners + 8);
    const float rgba[4] = {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
    for (int corner = 0; corner < 4; corner++) squareColours.insert(squareColours.end(), rgba, rgba + 4);
  };

  for (int X = 0; X < picturePixels.getWidth(); X += 10) {
    for (int Y = 0; Y < picturePixels.getHeight(); Y += 10) {
      bool inSharpWindow = X >= mx - 319 && X <= mx + 179 && Y >= my - 189 && Y <= my + 189;
      bool inRingBox = X >= mx - 470 && X <= mx + 330 && Y >= my - 340 && Y <= my + 340;
      bool inInnerBox = X >= mx - 469 && X <= mx + 329 && Y >= my - 339 && Y <= my + 339;
      // The squares sit on the picture's grid without its 3-pixel shift.
      float sx = halfW - pictureW / 2 + X;
      float sy = halfH - pictureH / 2 + Y;

      if (!inSharpWindow && inRingBox) addSquare(sx, sy, 10, picturePixels.getColor(X, Y));
      // Cells on the ring box's edge are ring and periphery cells both.
      if (!inInnerBox) {
        if (peripheryCounter == 2) {
          addSquare(sx, sy, 30, picturePixels.getColor(X, Y));
          peripheryCounter = 0;
        } else {
          peripheryCounter++;
        }
      }
    }
  }

  if (!squareCorners.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, squareCorners.data());
    glColorPointer(4, GL_FLOAT, 0, squareColours.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(squareCorners.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }

  ofSetHexColor(0xffffff);
  ofDrawBitmapString(ofToString(ofGetFrameRate()) + "fps", 10, 15);
}

//--------------------------------------------------------------
void testApp::keyPressed(int key) {
  if (key == ' ') {
    ofToggleFullscreen();
  } else if (key == OF_KEY_RETURN) {
    ofHideCursor();
  } else {
    ofRecordingKey(key, recording, movieSaver, 768);
  }
}

//--------------------------------------------------------------
void testApp::keyReleased(int) {}

//--------------------------------------------------------------
void testApp::mouseMoved(int, int) {
  // Undo this frame's shift so the marker lands on the stored pointer.
  mouseX -= 200;
  mouseY -= 170;
  if (recording) ofDrawPointerMarker(mouseX, mouseY);
}

//--------------------------------------------------------------
void testApp::mouseDragged(int, int, int) {}

//--------------------------------------------------------------
void testApp::mousePressed(int, int, int) {}

//--------------------------------------------------------------
void testApp::mouseReleased(int, int, int) {}

//--------------------------------------------------------------
void testApp::windowResized(int, int) {}

//--------------------------------------------------------------
void testApp::gotMessage(ofMessage) {}

//--------------------------------------------------------------
void testApp::dragEvent(ofDragInfo) {}
