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

  for (int X = 0; X < picturePixels.getWidth(); X += 10) {
    for (int Y = 0; Y < picturePixels.getHeight(); Y += 10) {
      bool inSharpWindow = X >= mx - 319 && X <= mx + 179 && Y >= my - 189 && Y <= my + 189;
      bool inRingBox = X >= mx - 470 && X <= mx + 330 && Y >= my - 340 && Y <= my + 340;
      bool inInnerBox = X >= mx - 469 && X <= mx + 329 && Y >= my - 339 && Y <= my + 339;
      // The squares sit on the picture's grid without its 3-pixel shift.
      float sx = halfW - pictureW / 2 + X;
      float sy = halfH - pictureH / 2 + Y;

      if (!inSharpWindow && inRingBox) {
        ofSetColor(picturePixels.getColor(X, Y));
        ofRect(sx, sy, 10, 10);
      }
      // Cells on the ring box's edge are ring and periphery cells both.
      if (!inInnerBox) {
        if (peripheryCounter == 2) {
          ofSetColor(picturePixels.getColor(X, Y));
          ofRect(sx, sy, 30, 30);
          peripheryCounter = 0;
        } else {
          peripheryCounter++;
        }
      }
    }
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
